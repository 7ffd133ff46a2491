#include "serve_api.h"

#include <charconv>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <system_error>

#include "cli_context.h"
#include "doc/cli_new_name.h"
#include "doc/cli_rename.h"
#include "editor/splice/editor_splice_name.h"
#include "editor/splice/editor_splice_values.h"
#include "quorvex_util/util_file.h"
#include "quorvex_util/util_mem_stream.h"
#include "quorvex_util/util_msg.h"
#include "quorvex_util/util_snk_work.h"
#include "save/cli_save.h"
#include "serve_edits.h"
#include "serve_gone.h"
#include "serve_guard.h"
#include "serve_version.h"
#include "serve_views.h"

namespace {

namespace fs = std::filesystem;

std::string Arg(const std::map<std::string, std::string> &query, const char *key) {
  const auto it = query.find(key);
  return it == query.end() ? std::string() : it->second;
}

std::string StrMember(const nlohmann::json &body, const char *key) {
  return body.contains(key) && body[key].is_string() ? body[key].get<std::string>() : std::string();
}

// A save or a rename names the version of the document it edited: without one the request is
// malformed, not a sign that the file changed on disk.
bool NamesVersion(const nlohmann::json &body) { return body.contains("version") && body["version"].is_string(); }

// The sequence number a page saw last: digits, or -1 (the page's "none yet").
bool ParseSince(const std::string &text, long long &seq) {
  if (text == "-1") return seq = -1, true;
  if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos) return false;
  const std::from_chars_result end = std::from_chars(text.data(), text.data() + text.size(), seq);
  return end.ec == std::errc() && end.ptr == text.data() + text.size();
}

bool BoolMember(const nlohmann::json &body, const char *key) {
  return body.contains(key) && body[key].is_boolean() && body[key].get<bool>();
}

const char *ContentTypeOf(const std::string &rel) {
  const std::size_t dot = rel.rfind('.');
  std::string ext = dot == std::string::npos ? std::string() : rel.substr(dot + 1);
  for (char &c : ext) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  if (ext == "png") return "image/png";
  if (ext == "jpg" || ext == "jpeg") return "image/jpeg";
  if (ext == "gif") return "image/gif";
  if (ext == "bmp") return "image/bmp";
  if (ext == "wav") return "audio/wav";
  if (ext == "ogg") return "audio/ogg";
  return "application/octet-stream";
}

}  // namespace

namespace {

// The file of a request, read by its path beneath the root; 403 for one that leads out of it.
int ReadStatus(const qvx_CEditorMsgHandler &collect) {
  const auto &records = collect.GetRecords();
  if (records.empty()) return 404;
  return records[0].msg.m_ident == "util/stream/util_file.leads_out" ? 403 : 422;
}

// The document at rel, read as the commands read it, its reports kept for the answer only.
bool LoadDoc(const std::string &rel, qvx_CCliDoc &doc) {
  const qvx_CUtilPtr<qvx_CEditorMsgHandler> collect(new qvx_CEditorMsgHandler(nullptr));
  if (qvx_CliReadDoc(collect.Get(), rel, doc, false)) return true;
  if (doc.error.empty()) doc.error = rel + ": error: The file cannot be read, or it keeps changing.";
  return false;
}

// The bytes a document was read from.
std::string BytesOf(const qvx_CCliDoc &doc) {
  int size = 0;
  const char *bytes = doc.GetBytes(&size);
  return std::string(bytes ? bytes : "", static_cast<std::size_t>(size));
}

// The document after an edit, as bytes: in a text document only the changed text changes where
// it can (the name placed by nameSplice, when given; else the changed values); rewritten tells
// when the whole document was written anew.
bool DocBytes(qvx_CUtilMsgHandler *handler, qvx_CCliDoc &doc, const qvx_CUtilSnkChunk *before,
              const qvx_CEditorNameSplice *nameSplice, std::string &bytes, bool &rewritten) {
  rewritten = false;
  if (doc.format == qvx_UtilSnkFormatText) {
    const std::string read = BytesOf(doc);
    const qvx_CEditorSnkText text(read.data(), read.size());
    if (nameSplice && nameSplice->IsPlaced(doc.chunk.Get()) && text.Apply({nameSplice->GetEdit()}, bytes))
      return true;
    if (qvx_EditorSpliceValues(read, before, doc.chunk.Get(), bytes)) return true;
  }
  rewritten = doc.format == qvx_UtilSnkFormatText;
  const qvx_CUtilPtr<qvx_CUtilMemStream> mem(new qvx_CUtilMemStream(handler, "<document>"));
  if (!qvx_CUtilSnkWork::WriteStream(handler, qvx_CUtilStr(), mem.Get(), false, doc.format, doc.chunk.Get()))
    return false;
  bytes.assign(mem->GetData() ? mem->GetData() : "", static_cast<std::size_t>(mem->GetSize()));
  return true;
}

}  // namespace

qvx_CServeApi::qvx_CServeApi(qvx_CCliContext &ctx, qvx_CServeProject &project, qvx_CServeChanges &changes,
                             qvx_CServeLog &log)
    : m_ctx(ctx), m_session(*ctx.session), m_handler(*ctx.handler), m_project(project), m_changes(changes), m_log(log) {}

int qvx_CServeApi::SaveBytes(const std::string &rel, const qvx_CUtilSaveRules &rules,
                             const std::function<void(qvx_CUtilStream &)> &write) {
  switch (qvx_CliSave(m_ctx, rel, rules, write)) {
    case qvx_ECliSaved::Saved: return 0;
    case qvx_ECliSaved::Changed:
    case qvx_ECliSaved::Locked:
    case qvx_ECliSaved::Exists: return 409;
    case qvx_ECliSaved::TooLarge: return 413;
    case qvx_ECliSaved::LeadsOut: return 403;
    case qvx_ECliSaved::Kept: return 422;
    case qvx_ECliSaved::Failed: break;
  }
  return 500;
}

void qvx_CServeApi::StopIfGone() const {
  if (m_request) qvx_ServeStopIfGone(*m_request);
}

nlohmann::ordered_json qvx_CServeApi::ReportsSince(std::size_t mark) const {
  nlohmann::ordered_json reports = nlohmann::ordered_json::array();
  const auto &records = m_handler.GetRecords();
  for (std::size_t i = mark; i < records.size(); ++i)
    reports.push_back(qvx_CliStdOf(records[i].msg.FormatReport(records[i].severity)));
  return reports;
}

void qvx_CServeApi::Handle(const qvx_CServeRequest &request, const qvx_TServeReply &reply) {
  std::string path;
  Query query;
  qvx_CServeResponse response;
  bool otherMethod = false;
  const bool parsed = request.ParseTarget(path, query);
  const qvx_CServeRoute *route = parsed ? qvx_ServeRouteOf(path, request.method, otherMethod) : nullptr;
  if (!parsed) {
    response = qvx_ServeError(400, "The request's address holds a malformed or a zero escape.");
  } else if (route && route->id == qvx_EServeRoute::Changes) {
    const auto since = query.find("since");
    long long seq = -1;
    if (since == query.end() || ParseSince(since->second, seq)) {
      m_changes.Wait(seq, reply);
      return;
    }
    response = qvx_ServeError(400, "The since \"" + since->second + "\" is not a sequence number: a whole number from 0 "
                                   "(or -1, or no since, for none seen yet).");
  } else {
    try {
      m_request = &request;
      response = route ? Route(request, *route, query)
                       : otherMethod ? qvx_ServeError(405, "The method " + request.method + " does not go with " + path + ".")
                                     : qvx_ServeError(404, "There is no " + path + " in the API.");
      m_request = nullptr;
    } catch (const qvx_CServeGone &) {
      m_request = nullptr;
      qvx_ServeLogDropped(m_log, request, true);
      m_handler.Clear();
      return;
    } catch (...) {
      response = qvx_ServeFailed();
    }
  }
  qvx_ServeLogRefused(m_log, request, path, response);
  // The reports were printed and handed on; a long run keeps none of them.
  m_handler.Clear();
  reply(std::move(response));
}

qvx_CServeResponse qvx_CServeApi::Route(const qvx_CServeRequest &request, const qvx_CServeRoute &route,
                                        const Query &query) {
  switch (route.id) {
    case qvx_EServeRoute::Item: return Item(Arg(query, "path"));
    case qvx_EServeRoute::Raw: return Raw(query);
    case qvx_EServeRoute::Icon: return Icon(query);
    case qvx_EServeRoute::Save:
    case qvx_EServeRoute::Rename:
    case qvx_EServeRoute::New: {
      nlohmann::json body;
      std::string error;
      if (!qvx_ServeParseBody(request.body, body, error)) return qvx_ServeError(400, error);
      if (route.id == qvx_EServeRoute::Save) return Save(body);
      if (route.id == qvx_EServeRoute::Rename) return Rename(body);
      return New(body);
    }
    // Answered from the index on the request's thread (serve_dispatch.h), and by Handle.
    case qvx_EServeRoute::Project:
    case qvx_EServeRoute::Folder:
    case qvx_EServeRoute::Search:
    case qvx_EServeRoute::Conflicts:
    case qvx_EServeRoute::Changes: break;
  }
  return qvx_ServeError(500, std::string("The route ") + route.path + " is not answered on the session's thread.");
}

bool qvx_CServeApi::Confine(const std::string &rel, qvx_EServeConfine mode, std::string &abs,
                            qvx_CServeResponse &response) {
  int status = 0;
  std::string error;
  if (qvx_ServeConfine(m_project.GetRoot(), rel, mode, abs, status, error)) return true;
  response = qvx_ServeError(status, error);
  return false;
}

bool qvx_CServeApi::InView(const std::string &rel, bool isFolder, qvx_CServeResponse &response) {
  if (isFolder ? m_project.Shows(rel, true) : m_project.File(rel) != nullptr) return true;
  response = qvx_ServeError(
      404, "\"" + rel + "\" is not one of the project's " +
               (isFolder ? "folders (hidden, a version-control folder, or left out by its ignore rules)."
                         : "files (not a file, hidden, in a version-control folder, left out by its ignore rules, or "
                           "a link to one of these)."));
  return false;
}

qvx_CServeResponse qvx_CServeApi::Refused(int status, const std::string &text, nlohmann::ordered_json extra) {
  return qvx_ServeError(status, text, extra);
}

nlohmann::ordered_json qvx_CServeApi::ItemJson(const std::string &rel) {
  const qvx_CServeFile *file = m_project.File(rel);
  // Gone from the index (removed on disk since the save that asks): no item to show.
  if (!file) return nullptr;
  nlohmann::ordered_json item = {{"file", m_project.FileJson(rel, *file)},
                                 {"version", qvx_ServeVersionOf(rel)}};
  if (file->kind < 0) return item;
  qvx_CGuiInterfIlk *ilk = m_project.GetKindIlk(file->kind);
  const qvx_CServeKind &kind = m_project.GetKinds()[static_cast<std::size_t>(file->kind)];

  StopIfGone();
  std::size_t mark = m_handler.GetRecords().size();
  const qvx_CUtilPtr<qvx_CGuiInterfNode> node = ilk->CreateNode();
  if (const qvx_CEditorGenericNode *generic = qvx_EditorGenericNodeOf(node.Get())) {
    item["node"] = qvx_ServeNodeJson(generic->Render(rel));
  } else {
    nlohmann::ordered_json reports = ReportsSince(mark);
    item["node"] = {{"error", node ? std::string("The kind made a node that this editor does not know how to show.")
                                   : reports.empty() ? std::string("The kind made no node, and said nothing about why.")
                                                     : reports[0].get<std::string>()}};
  }

  StopIfGone();
  mark = m_handler.GetRecords().size();
  const qvx_CUtilPtr<qvx_CGuiInterfProp> prop = ilk->CreateProp();
  const nlohmann::ordered_json propReports = ReportsSince(mark);
  if (!prop && propReports.empty() && !kind.hasName) return item;
  qvx_CCliDoc doc;
  if (!LoadDoc(rel, doc)) {
    item["doc"] = {{"error", doc.error}};
    return item;
  }
  StopIfGone();
  item["version"] = qvx_ServeVersionText(doc.ident);
  item["doc"] = {{"format", qvx_CUtilSnkWork::GetSnkFormatName(doc.format)}};
  if (kind.hasName) {
    mark = m_handler.GetRecords().size();
    const std::string name = qvx_CliStdOf(ilk->GetChunkName(doc.chunk.Get()));
    const nlohmann::ordered_json reports = ReportsSince(mark);
    if (reports.empty())
      item["doc"]["name"] = name;
    else
      item["doc"]["name_error"] = reports[0];
  }
  if (const qvx_CEditorGenericProp *generic = qvx_EditorGenericPropOf(prop.Get()))
    item["prop"] = qvx_ServePropFormJson(generic->Form(doc.chunk.Get()));
  else if (prop)
    item["prop"] = {{"error", "The kind made a property editor that this editor does not know how to show."}};
  else if (!propReports.empty())
    item["prop"] = {{"error", propReports[0]}};
  return item;
}

qvx_CServeResponse qvx_CServeApi::Item(const std::string &rel) {
  std::string abs;
  qvx_CServeResponse response;
  if (!Confine(rel, qvx_EServeConfine::MustExist, abs, response) || !InView(rel, false, response)) return response;
  return qvx_ServeJson(ItemJson(rel));
}

qvx_CServeResponse qvx_CServeApi::Raw(const Query &query) {
  const std::string rel = Arg(query, "path");
  std::string abs;
  qvx_CServeResponse response;
  if (!Confine(rel, qvx_EServeConfine::MustExist, abs, response) || !InView(rel, false, response)) return response;
  const qvx_CUtilPtr<qvx_CEditorMsgHandler> collect(new qvx_CEditorMsgHandler(nullptr));
  std::string version;
  if (!qvx_ServeReadVersioned(collect.Get(), rel, response.body, version))
    return qvx_ServeError(ReadStatus(*collect),
                          collect->GetRecords().empty()
                              ? "\"" + rel + "\" cannot be read."
                              : qvx_CliStdOf(collect->GetRecords()[0].msg.FormatReport(qvx_UtilMsgSevError)));
  response.contentType = ContentTypeOf(rel);
  // A project file is shown, never run as a page of this server's.
  response.headers.emplace_back("Content-Security-Policy", "sandbox; default-src 'none'; img-src 'self'; media-src 'self'");
  response.headers.emplace_back("ETag", "\"" + version + "\"");
  return response;
}

qvx_CServeResponse qvx_CServeApi::Icon(const Query &query) {
  const std::string name = Arg(query, "name");
  for (const char c : name)
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-'))
      return qvx_ServeError(400, "An icon's name is letters, digits, '_' and '-'.");
  qvx_CGuiInterfResFinder *finder = m_session.GetEnv()->GetResFinder();
  const std::string resName = "icons/" + name + ".svg";
  if (name.empty() || !finder || !finder->HasRes(qvx_CliStrOf(resName)))
    return qvx_ServeError(404, "No icon \"" + name + "\" among the resources.");
  qvx_CUtilStr foundPath;
  qvx_CUtilPtr<qvx_CUtilStream> stream;
  bool isOverride = false;
  finder->OpenRes(qvx_CUtilStr(), qvx_CliStrOf(resName), true, false, foundPath, stream, isOverride, 0);
  int size = 0;
  const char *data = stream ? stream->GetMemContent(&size) : nullptr;
  if (!data) return qvx_ServeError(500, "The icon \"" + name + "\" cannot be read (see the log).");
  qvx_CServeResponse response;
  response.contentType = "image/svg+xml";
  response.body.assign(data, static_cast<std::size_t>(size));
  response.headers.emplace_back("Content-Security-Policy", "sandbox; default-src 'none'; style-src 'unsafe-inline'");
  return response;
}

qvx_CServeResponse qvx_CServeApi::Save(const nlohmann::json &body) {
  const std::string rel = StrMember(body, "path");
  std::string abs;
  qvx_CServeResponse response;
  if (!Confine(rel, qvx_EServeConfine::MustExist, abs, response) || !InView(rel, false, response)) return response;
  if (!NamesVersion(body)) return Refused(400, "The request names no version of the document it edited; nothing was saved.");
  const qvx_CServeFile *file = m_project.File(rel);
  if (!file || file->kind < 0) return Refused(422, "No kind claims \"" + rel + "\", so it has no fields to save.");
  qvx_CGuiInterfIlk *ilk = m_project.GetKindIlk(file->kind);
  const qvx_CUtilPtr<qvx_CGuiInterfProp> prop = ilk->CreateProp();
  const qvx_CEditorGenericProp *generic = qvx_EditorGenericPropOf(prop.Get());
  if (!generic) return Refused(422, "The kind of \"" + rel + "\" has no property editor that this editor can use.");
  qvx_CCliDoc doc;
  if (!LoadDoc(rel, doc)) return Refused(422, doc.error);
  if (qvx_ServeVersionText(doc.ident) != StrMember(body, "version"))
    return Refused(409, "\"" + rel + "\" was changed on disk since the page showed it; nothing was saved. Reload it, "
                   "then make the edit again.", {{"changed", true}});
  const qvx_CUtilPtr<qvx_CUtilSnkChunk> before = qvx_CUtilSnkWork::CreateChunkCopy(doc.chunk.Get());
  nlohmann::ordered_json fieldErrors;
  if (!qvx_ServeApplyEdits(doc.chunk.Get(), body.contains("edits") ? body["edits"] : nlohmann::json(), fieldErrors))
    return Refused(422, "Some values are not what their fields hold; nothing was saved.", {{"field_errors", fieldErrors}});
  return Write(rel, ilk, doc, before.Get(), BoolMember(body, "force"), "saved");
}

qvx_CServeResponse qvx_CServeApi::Write(const std::string &rel, qvx_CGuiInterfIlk *ilk, qvx_CCliDoc &doc,
                                        qvx_CUtilSnkChunk *before, bool force, const char *what,
                                        const qvx_CEditorNameSplice *nameSplice) {
  if (doc.chunk->IsEqual(before)) return qvx_ServeJson({{"unchanged", true}, {"item", ItemJson(rel)}});
  if (!ilk->DetectByChunk(before).IsNull() && ilk->DetectByChunk(doc.chunk.Get()).IsNull() && !force)
    return Refused(422,
                   "After this change the document would no longer be recognised as a \"" + qvx_CliStdOf(ilk->GetDesc()) +
                       "\" (a condition of that kind tests what changed); nothing was saved.",
                   {{"kind_guard", true}});
  std::string bytes;
  bool rewritten = false;
  const std::size_t mark = m_handler.GetRecords().size();
  if (!DocBytes(&m_handler, doc, before, nameSplice, bytes, rewritten))
    return Refused(422, "The document could not be written.", {{"reports", ReportsSince(mark)}});
  // The save replaces the file only while it is the one the page showed.
  qvx_CUtilSaveRules rules;
  rules.expected = doc.ident;
  const std::size_t saveMark = m_handler.GetRecords().size();
  const auto writeBytes = [&bytes](qvx_CUtilStream &out) {
    if (!bytes.empty()) out.Write(bytes.data(), static_cast<int>(bytes.size()));
  };
  switch (const int status = SaveBytes(rel, rules, writeBytes)) {
    case 0: break;
    case 409:
      return Refused(409, "\"" + rel + "\" was changed on disk, or is being saved by another program; nothing was "
                     "saved. Reload it, then make the edit again.", {{"changed", true}, {"reports", ReportsSince(saveMark)}});
    default:
      return Refused(status, "The file was not written; it is as it was.", {{"reports", ReportsSince(saveMark)}});
  }
  m_changes.Add(m_project.Changed({rel}));
  return qvx_ServeJson({{what, true}, {"rewritten", rewritten}, {"item", ItemJson(rel)}});
}

qvx_CServeResponse qvx_CServeApi::Rename(const nlohmann::json &body) {
  const std::string rel = StrMember(body, "path");
  std::string abs;
  qvx_CServeResponse response;
  if (!Confine(rel, qvx_EServeConfine::MustExist, abs, response) || !InView(rel, false, response)) return response;
  if (!body.contains("name") || !body["name"].is_string()) return Refused(400, "The request names no new name.");
  if (!NamesVersion(body)) return Refused(400, "The request names no version of the document it renames.");
  const std::string name = body["name"].get<std::string>();
  if (name.find('\0') != std::string::npos) return Refused(422, "A name cannot hold a zero character.");
  const qvx_CServeFile *file = m_project.File(rel);
  if (!file || file->kind < 0) return Refused(422, "No kind claims \"" + rel + "\", so it has no name.");
  qvx_CGuiInterfIlk *ilk = m_project.GetKindIlk(file->kind);
  if (!ilk->HasChunkName())
    return Refused(422, "Documents of kind \"" + qvx_CliStdOf(ilk->GetDesc()) + "\" have no name.");
  qvx_CCliDoc doc;
  if (!LoadDoc(rel, doc)) return Refused(422, doc.error);
  if (qvx_ServeVersionText(doc.ident) != StrMember(body, "version"))
    return Refused(409, "\"" + rel + "\" was changed on disk since the page showed it; nothing was saved. Reload it, "
                   "then rename it again.", {{"changed", true}});
  const qvx_CUtilPtr<qvx_CUtilSnkChunk> before = qvx_CUtilSnkWork::CreateChunkCopy(doc.chunk.Get());
  // In a text document the name's string is replaced, or its missing field inserted, in place;
  // the kind guard is the write's, as for every save of the page.
  qvx_CCliRename rename(ilk, doc);
  const std::size_t mark = m_handler.GetRecords().size();
  switch (rename.Set(m_handler, rel, name, false, true)) {
    case qvx_ECliRename::Ready:
    case qvx_ECliRename::NotPlaced: break;
    case qvx_ECliRename::Same: return qvx_ServeJson({{"unchanged", true}, {"item", ItemJson(rel)}});
    case qvx_ECliRename::NotAString: {
      // Setting a name over a field that holds more than one string would throw its values away;
      // the read again, heard this time, says why.
      ilk->GetChunkName(doc.chunk.Get());
      const nlohmann::ordered_json reports = ReportsSince(mark);
      return Refused(422, "Reading the document's name gives an error, so the name is left alone: " +
                              (reports.empty() ? std::string() : reports[0].get<std::string>()));
    }
    case qvx_ECliRename::NotPlanned:
      return Refused(422, "The name cannot be written in this document's text.", {{"reports", ReportsSince(mark)}});
    case qvx_ECliRename::NotSet:
    case qvx_ECliRename::NoLongerRecognised: {
      const nlohmann::ordered_json reports = ReportsSince(mark);
      return Refused(422, reports.empty() ? std::string("The name was not set.") : reports[0].get<std::string>());
    }
  }
  const qvx_CEditorNameSplice &splice = rename.GetSplice();
  return Write(rel, ilk, doc, before.Get(), BoolMember(body, "force"), "renamed", &splice);
}

qvx_CServeResponse qvx_CServeApi::New(const nlohmann::json &body) {
  const int kindCnt = static_cast<int>(m_project.GetKinds().size());
  if (!body.contains("kind") || !body["kind"].is_number_integer() || body["kind"].get<long long>() < 0 ||
      body["kind"].get<long long>() >= kindCnt)
    return Refused(400, "The request names no kind of this project (\"kind\": its number).");
  const int kindId = body["kind"].get<int>();
  qvx_CGuiInterfIlk *ilk = m_project.GetKindIlk(kindId);
  const std::string desc = qvx_CliStdOf(ilk->GetDesc());
  if (!ilk->CanCreateNewFile()) return Refused(422, "Kind \"" + desc + "\" creates no new files.");
  const std::string folder = StrMember(body, "folder"), name = StrMember(body, "file");
  if (name.empty() || name[0] == '.' || name.find_first_of(std::string("/\\\0", 3)) != std::string::npos)
    return Refused(400, "A new file's name is one step, not empty, not hidden (no '.' first), without '/' or '\\'.");
  std::string folderAbs, abs;
  qvx_CServeResponse response;
  if (!Confine(folder, qvx_EServeConfine::Folder, folderAbs, response) || !InView(folder, true, response))
    return response;
  const std::string rel = qvx_ServeJoin(folder, name);
  if (!Confine(rel, qvx_EServeConfine::Parent, abs, response)) return response;
  std::error_code ec;
  if (fs::exists(fs::symlink_status(fs::u8path(abs), ec)))
    return Refused(409, "\"" + rel + "\" exists already and is left as it is; choose another name.", {{"exists", true}});
  // Asked before anything is made: a name that the file system does not take is the request's
  // fault, and a folder that this user may not enter refuses it.
  if (ec == std::errc::filename_too_long || ec == std::errc::illegal_byte_sequence || ec == std::errc::invalid_argument)
    return Refused(422, "The file system does not take the name \"" + name + "\" (" + ec.message() + "); choose another.");
  if (ec == std::errc::permission_denied)
    return Refused(403, "The folder \"" + folder + "\" may not be entered by this user (" + ec.message() + ").");

  // The kind writes its template at a scratch name; only the named result goes to rel, and only
  // where the index will know it as this kind.
  const std::size_t mark = m_handler.GetRecords().size();
  qvx_CCliNewDoc made;
  switch (qvx_CliMakeNewDoc(m_handler, m_session.GetRoot(), ilk, rel, rel, nullptr, false, made)) {
    case qvx_ECliNewDoc::Made: break;
    case qvx_ECliNewDoc::NotClaimed:
      return Refused(422,
                     "At \"" + rel + "\" the new document would be recognised as " +
                         (made.claim ? "\"" + qvx_CliStdOf(made.claim->GetDesc()) + "\"" : std::string("no kind")) +
                         ", not as \"" + desc + "\": its name does not fit the kind's pattern, or another kind "
                         "comes first; nothing was written. Choose a file name that fits.",
                     {{"not_recognised", true}});
    case qvx_ECliNewDoc::NotRecognised:
      return Refused(422,
                     "Named \"" + made.name + "\" after its file, the new document would not be recognised as a \"" +
                         desc + "\" (a condition of that kind tests its name); choose a file name that fits.",
                     {{"kind_guard", true}});
    case qvx_ECliNewDoc::Failed:
      return Refused(422, "Kind \"" + desc + "\" made no new document here.", {{"reports", ReportsSince(mark)}});
  }
  qvx_CUtilSaveRules rules;
  rules.replaceExisting = false;
  const std::size_t saveMark = m_handler.GetRecords().size();
  switch (const int status = SaveBytes(rel, rules, [&made](qvx_CUtilStream &out) { made.WriteTo(out); })) {
    case 0: break;
    case 409:
      return Refused(409, "\"" + rel + "\" appeared while the new document was made; it is left as it is.",
                     {{"exists", true}});
    default:
      return Refused(status, "The new file was not written.", {{"reports", ReportsSince(saveMark)}});
  }
  m_changes.Add(m_project.Changed({rel}));
  const qvx_CServeFile *file = m_project.File(rel);
  if (!file)
    return qvx_ServeJson({{"created", true},
                          {"path", rel},
                          {"item", nullptr},
                          {"warning", "The project's ignore rules leave \"" + rel +
                                          "\" out, so the browser does not show it."}});
  return qvx_ServeJson({{"created", true}, {"path", rel}, {"item", ItemJson(rel)}});
}
