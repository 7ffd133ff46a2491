// The API's routes, listed once: each path with its method, and whether the index answers it on
// the request's thread (serve_dispatch.h) or the session's thread does (serve_api.h). Both
// choose their work by the route's id, and a path of the API asked with another method is a
// 405, any other a 404.
//
//   bool otherMethod = false;
//   const qvx_CServeRoute *route = qvx_ServeRouteOf(path, request.method, otherMethod);
#pragma once

#include <string>

enum class qvx_EServeRoute { Project, Folder, Search, Conflicts, Changes, Item, Raw, Icon, Save, Rename, New };

struct qvx_CServeRoute {
  const char *path;
  const char *method;
  qvx_EServeRoute id;
  bool fromIndex;
};

// Null when no route takes path with method; otherMethod then tells whether one takes the path
// with another method.
const qvx_CServeRoute *qvx_ServeRouteOf(const std::string &path, const std::string &method, bool &otherMethod);
