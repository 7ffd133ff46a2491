/*
 * Looks a request's path and method up in a fixed table, first match wins, and returns a pointer
 * into that table, which lives as long as the program.
 */
#include "serve_routes.h"

namespace {

const qvx_CServeRoute kRoutes[] = {
    {"/api/project", "GET", qvx_EServeRoute::Project, true},
    {"/api/folder", "GET", qvx_EServeRoute::Folder, true},
    {"/api/search", "GET", qvx_EServeRoute::Search, true},
    {"/api/conflicts", "GET", qvx_EServeRoute::Conflicts, true},
    {"/api/changes", "GET", qvx_EServeRoute::Changes, false},
    {"/api/item", "GET", qvx_EServeRoute::Item, false},
    {"/api/raw", "GET", qvx_EServeRoute::Raw, false},
    {"/api/icon", "GET", qvx_EServeRoute::Icon, false},
    {"/api/save", "POST", qvx_EServeRoute::Save, false},
    {"/api/rename", "POST", qvx_EServeRoute::Rename, false},
    {"/api/new", "POST", qvx_EServeRoute::New, false},
};

}  // namespace

// Paths match whole and case-sensitively. POST on "/api/folder" gives null with otherMethod true,
// "/api/folder/" null with false. Read otherMethod only when the answer is null.
const qvx_CServeRoute *qvx_ServeRouteOf(const std::string &path, const std::string &method, bool &otherMethod) {
  otherMethod = false;
  for (const qvx_CServeRoute &route : kRoutes) {
    if (path != route.path) continue;
    if (method == route.method) return &route;
    otherMethod = true;
  }
  return nullptr;
}
