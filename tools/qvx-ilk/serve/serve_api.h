// qvx_CServeApi: the asset browser's JSON API, answered on the session's thread (serve_owner.h).
// The routes, their arguments and answers are listed in docs/asset-browser.md. Every path argument is
// confined to the project root (serve_guard.h) and must be one that the page shows
// (serve_project.h: Shows) before anything reads it, and the file is then read and saved by that
// path beneath the root's open folder: while the API lives, every relative path that the
// session's thread opens (the requests', and the kinds' reads in detection) goes beneath the root
// (quorvex_util/util_file_beneath.h), so that a folder swapped for a link out after the check
// reads or writes nothing outside (403). Every answer that is not a success is {"error": TEXT}
// with a status that tells what kind of refusal it is (400 a malformed request, 404 nothing
// there, 409 the file changed or exists, 413 too large, 422 the document or the edit is refused,
// with the located reports), and a line in the log.
//
// Reports that the session makes while a request is answered (the kinds', the host's) are
// printed to the log by the session's handler and also handed to the page with the answer.
#pragma once

#include <functional>
#include <map>
#include <string>

#include <nlohmann/json.hpp>

#include "cli_context.h"
#include "doc/cli_doc.h"
#include "editor/editor_session.h"
#include "editor/splice/editor_splice_name.h"
#include "quorvex_util/util_file_beneath.h"
#include "quorvex_util/util_file_save.h"
#include "serve_answer.h"
#include "serve_changes.h"
#include "serve_guard.h"
#include "serve_http.h"
#include "serve_log.h"
#include "serve_project.h"
#include "serve_routes.h"

class qvx_CServeApi {
 public:
  // ctx: the program's session and handler, used on the session's thread only.
  qvx_CServeApi(qvx_CCliContext &ctx, qvx_CServeProject &project, qvx_CServeChanges &changes, qvx_CServeLog &log);

  // Answers request (whose target's path starts with "/api/") through reply, now or later.
  void Handle(const qvx_CServeRequest &request, const qvx_TServeReply &reply);

 private:
  using Query = std::map<std::string, std::string>;
  qvx_CServeResponse Route(const qvx_CServeRequest &request, const qvx_CServeRoute &route, const Query &query);
  qvx_CServeResponse Item(const std::string &rel);
  qvx_CServeResponse Raw(const Query &query);
  qvx_CServeResponse Icon(const Query &query);
  qvx_CServeResponse Save(const nlohmann::json &body);
  qvx_CServeResponse Rename(const nlohmann::json &body);
  qvx_CServeResponse New(const nlohmann::json &body);

  // Writes doc, changed from before, back to rel, as a save that the page named; what names
  // the success in the answer ("saved", "renamed"). A change under which the kind would no
  // longer recognise the document is refused unless force.
  // A rename passes nameSplice, which places the name in a text document's text.
  qvx_CServeResponse Write(const std::string &rel, qvx_CGuiInterfIlk *ilk, qvx_CCliDoc &doc, qvx_CUtilSnkChunk *before,
                           bool force, const char *what, const qvx_CEditorNameSplice *nameSplice = nullptr);
  // Saves what write writes to rel through qvx-ilk's save (save/cli_save.h) under rules; 0 when
  // saved, else the HTTP status of the refusal (403 a path that leads out of the root; 409
  // changed, locked or existing; 413 too large; 422 a file the save keeps its hands off; 500 a
  // failure), whose reports follow mark.
  int SaveBytes(const std::string &rel, const qvx_CUtilSaveRules &rules,
                const std::function<void(qvx_CUtilStream &)> &write);
  // A refusal with more members beside "error".
  qvx_CServeResponse Refused(int status, const std::string &text, nlohmann::ordered_json extra = {});
  // The item of a file of the index, with its node and document; null when it is not there.
  nlohmann::ordered_json ItemJson(const std::string &rel);
  // Confines rel (serve_guard.h); on refusal fills response.
  bool Confine(const std::string &rel, qvx_EServeConfine mode, std::string &abs, qvx_CServeResponse &response);
  // Whether the page shows the file or folder at rel (serve_project.h: Shows); else a 404 in
  // response, which tells no more of what lies there.
  bool InView(const std::string &rel, bool isFolder, qvx_CServeResponse &response);
  // Between the steps of a long answer: gives it up (qvx_CServeGone) when its client has gone.
  void StopIfGone() const;
  // The reports kept since mark, each in the compiler form.
  nlohmann::ordered_json ReportsSince(std::size_t mark) const;

  qvx_CCliContext &m_ctx;
  qvx_CEditorSession &m_session;
  qvx_CCliMsgHandler &m_handler;
  qvx_CServeProject &m_project;
  qvx_CServeChanges &m_changes;
  qvx_CServeLog &m_log;
  qvx_CUtilFileBeneathScope m_beneath;
  const qvx_CServeRequest *m_request = nullptr;  // the request being answered
};

