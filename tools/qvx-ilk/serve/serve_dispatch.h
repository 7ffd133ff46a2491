// qvx_CServeDispatch: where each API request is answered. The index's answers (the project and
// its counts, a folder's listing, the search, the conflicts) are made on the request's own
// thread from the records (serve_project.h), which hand the session's thread only the files it
// has yet to detect; every other route calls into the session or the module and is a job of
// the session's thread (serve_owner.h), the item or raw file of a large document (at least
// qvx_ServeDocumentBytes, as the index knows it) in the documents' queue. A request whose client
// has gone is dropped before its work begins (serve_gone.h). The large answers of the index (the
// search, the conflicts, a folder whose last answer was large) take one of a few slots
// (serve_slots.h), half the cores, so that the small ones always find a core. A request thread takes the
// session's project root as its own file root (util_file_root.h) before it confines a path, so
// that a path is judged there as on the session's thread.
//
//   qvx_CServeDispatch dispatch(api, project, changes, owner, log, session.GetProjectRoot());
//   dispatch.Handle(std::move(request), reply);   // on the request's thread
#pragma once

#include <map>
#include <mutex>
#include <set>
#include <string>

#include "serve_api.h"
#include "serve_changes.h"
#include "serve_http.h"
#include "serve_log.h"
#include "serve_owner.h"
#include "serve_project.h"
#include "serve_routes.h"
#include "serve_slots.h"

constexpr long long qvx_ServeDocumentBytes = 1024 * 1024;

class qvx_CServeDispatch {
 public:
  qvx_CServeDispatch(qvx_CServeApi &api, qvx_CServeProject &project, const qvx_CServeChanges &changes,
                     qvx_CServeOwner &owner, qvx_CServeLog &log, const std::string &fileRoot)
      : m_api(api), m_project(project), m_changes(changes), m_owner(owner), m_log(log), m_fileRoot(fileRoot),
        m_largeSlots(LargeSlots()) {}

  void Handle(qvx_CServeRequest &&request, qvx_TServeReply reply);

 private:
  using Query = std::map<std::string, std::string>;
  // Answers a route of the index into response; false when the answer could not be had (the
  // client gone, the session stopped).
  bool FromIndex(const qvx_CServeRequest &request, qvx_EServeRoute route, const Query &query,
                 qvx_CServeResponse &response);
  static int LargeSlots();
  // Whether the folder's last answer was large, and noting whether this one is.
  bool WasLarge(const std::string &folder);
  void NoteSize(const std::string &folder, std::size_t bytes);
  // The entries of files that a listing does not know, from the session's thread.
  bool Entries(const qvx_CServeRequest &request, const std::vector<std::string> &rels, std::vector<std::string> &out);

  qvx_CServeApi &m_api;
  qvx_CServeProject &m_project;
  const qvx_CServeChanges &m_changes;
  qvx_CServeOwner &m_owner;
  qvx_CServeLog &m_log;
  const std::string m_fileRoot;
  qvx_CServeSlots m_largeSlots;
  std::mutex m_largeMutex;
  std::set<std::string> m_largeFolders;  // whose last answer was large
};
