#include "serve_project.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <filesystem>
#include <system_error>

#include "cli_context.h"
#include "kinds/cli_kind_icon.h"
#include "kinds/cli_kind_name.h"
#include "editor/editor_msg_handler.h"
#include "editor/node/editor_node.h"
#include "cli_utf8.h"
#include "quorvex_gui_interf/gui_interf_node.h"
#include "quorvex_util/util_file.h"
#include "quorvex_util/util_file_read_cache.h"
#include "quorvex_util/util_msg.h"
#include "quorvex_util/util_snk_work.h"
#include "serve_answer.h"
#include "serve_guard.h"
#include "serve_version.h"
#include "serve_watcher.h"

namespace {

namespace fs = std::filesystem;

// The lambda takes unsigned char because std::tolower is undefined for negative values other than
// EOF, which UTF-8 bytes above 0x7F give where char is signed. Bytes are mapped singly, so
// multi-byte letters are not folded as characters.
std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

// Folds text only, so lowerPart has to be lower-case already: "main" is found in "Main.cpp",
// "Main" is not. An empty part matches everything, so an omitted search term filters nothing.
bool Holds(const std::string &text, const std::string &lowerPart) {
  return lowerPart.empty() || Lower(text).find(lowerPart) != std::string::npos;
}

// What in a name (or names) keeps a request from naming it, or null; first: the name's step is
// the path's first, where one character and ':' is a drive.
const char *NameFault(const std::string &names, bool first) {
  if (!qvx_CliIsUtf8(names)) return "is not UTF-8";
  if (names.find('\\') != std::string::npos) return "holds a backslash";
  if (first && names.size() >= 2 && names[1] == ':') return "begins as a drive does (\"C:\")";
  return nullptr;
}

// Why the browser cannot name rel in a request, or empty when it can. A request's path is UTF-8,
// so a name that is not cannot be asked for (the page shows it with U+FFFD in place of its bad
// bytes); nor can a name with a backslash, valid on Linux, or a first step that reads as a drive
// ("C:"), which the confinement refuses (serve_guard.h).
std::string UnopenableReason(const std::string &rel) {
  const std::string folder = qvx_ServeFolderOf(rel);
  if (const char *fault = NameFault(qvx_ServeBaseName(rel), folder.empty()))
    return std::string("Its name ") + fault + ", so the browser cannot name it in a request; rename it on disk.";
  if (const char *fault = NameFault(folder, true))
    return std::string("The name of a folder above it ") + fault +
           ", so the browser cannot name it in a request; rename that folder on disk.";
  return std::string();
}

// A JSON value as every answer writes it, so that entries made in advance fit in an answer byte
// for byte.
std::string Dumped(const nlohmann::ordered_json &json) { return qvx_ServeJson(json).body; }

// Appends the JSON array of the entries given as text, leaving out the empty ones.
void AppendArray(std::string &body, const std::vector<std::string> &entries) {
  std::size_t size = body.size() + 2;
  for (const std::string &entry : entries) size += entry.size() + 1;
  body.reserve(size);
  body += '[';
  bool first = true;
  for (const std::string &entry : entries) {
    if (entry.empty()) continue;
    if (!first) body += ',';
    body += entry;
    first = false;
  }
  body += ']';
}

}  // namespace

std::string qvx_ServeBaseName(const std::string &rel) {
  const std::size_t slash = rel.rfind('/');
  return slash == std::string::npos ? rel : rel.substr(slash + 1);
}

// "a/b/c.txt" gives "a/b"; an entry at the root gives the empty string, which stands for the root
// folder throughout.
std::string qvx_ServeFolderOf(const std::string &rel) {
  const std::size_t slash = rel.rfind('/');
  return slash == std::string::npos ? std::string() : rel.substr(0, slash);
}

// No slash is put after an empty folder, so a root entry gets the key "x" and not "/x", which
// would miss its record in m_files.
std::string qvx_ServeJoin(const std::string &folder, const std::string &name) {
  return folder.empty() ? name : folder + "/" + name;
}

qvx_CServeProject::qvx_CServeProject(qvx_CEditorSession &session, const qvx_CCliProject &project,
                                     const std::string &root)
    : m_session(session), m_project(project), m_root(root), m_decider(session, true), m_cfgPath(session.GetCfgPath()),
      m_scanDone(false),
      m_scanSeconds(0) {
  m_session.CollectLeaves(m_leaves);
  qvx_CGuiInterfResFinder *finder = m_session.GetEnv()->GetResFinder();
  for (int i = 0; i < m_leaves.GetCnt(); ++i) {
    qvx_CGuiInterfIlk *ilk = m_leaves.FetchAt(i);
    qvx_CServeKind kind;
    kind.desc = qvx_CliStdOf(ilk->GetDesc());
    kind.name = qvx_CliKindName(kind.desc);
    qvx_CUtilStr icon, iconInfo;
    ilk->GetIcon(icon, iconInfo);
    kind.icon = qvx_CliStdOf(icon);
    if (!qvx_CliHasIconRes(finder, kind.icon)) {
      const qvx_CUtilMsg msg = qvx_CliUnknownIconMsg("tools/qvx-ilk/serve/serve_project.unknown_icon", icon, iconInfo);
      kind.iconWarning = qvx_CliStdOf(msg.FormatReport(qvx_UtilMsgSevWarning));
      qvx_CUtilMsgHandler::ReportTo(m_session.GetMsgHandler(), qvx_UtilMsgSevWarning, msg);
    }
    const qvx_CUtilPtr<qvx_CGuiInterfNode> node = ilk->CreateNode();
    if (const qvx_CEditorGenericNode *generic = qvx_EditorGenericNodeOf(node.Get())) kind.view = generic->GetView();
    kind.newName = qvx_CliStdOf(ilk->GetDefaultNewName());
    kind.canNewFile = ilk->CanCreateNewFile();
    kind.hasName = ilk->HasChunkName();
    m_kinds.push_back(kind);
  }
  m_scanFolders.push_back(m_root);
}

// Compares addresses, so only the objects held in m_leaves are found; another ilk gives -1, the
// value that marks a file as unclaimed.
int qvx_CServeProject::KindOf(const qvx_CGuiInterfIlk *ilk) const {
  for (int i = 0; i < m_leaves.GetCnt(); ++i)
    if (m_leaves.FetchAt(i) == ilk) return i;
  return -1;
}

std::string qvx_CServeProject::AbsPath(const std::string &rel) const {
  return rel.empty() ? m_root : qvx_ServeRootPrefix(m_root) + rel;
}

// The editor hands its ilks paths from the project root; the file layer resolves them.
const qvx_CCliWalkListing &qvx_CServeProject::Listing(const std::string &folder, Listings &listings) {
  // The returned reference stays valid while further folders are added, because std::map does not
  // move its elements. A failed listing is stored as well, so a folder is tried once per Listings.
  const auto known = listings.find(folder);
  if (known != listings.end()) return known->second;
  qvx_CCliWalkListing &listing = listings[folder];
  // A folder that cannot be listed is said so in the log; here it holds nothing.
  if (!qvx_CCliWalk::ListFolder(m_session.GetMsgHandler(), m_project, qvx_CCliWalkOptions(), folder, listing))
    listing = qvx_CCliWalkListing();
  return listing;
}

bool qvx_CServeProject::IsTaken(const std::string &rel, bool isFolder, Listings &listings) {
  const qvx_CCliWalkListing &parent = Listing(qvx_ServeFolderOf(rel), listings);
  const std::vector<std::string> &names = isFolder ? parent.folders : parent.files;
  return parent.reached && std::binary_search(names.begin(), names.end(), qvx_ServeBaseName(rel)) &&
         LeadsToShown(rel, listings);
}

bool qvx_CServeProject::LeadsToShown(const std::string &rel, Listings &listings) {
  const std::string abs = AbsPath(rel);
  std::error_code ec;
  if (!fs::is_symlink(fs::symlink_status(fs::u8path(abs), ec))) return true;
  if (qvx_ServeLeadsOut(m_root, abs)) return false;
  // The walk looks at a link's own name only: ".env" behind "envlink.png" is the target's to decide.
  const std::string target = fs::canonical(fs::u8path(abs), ec).generic_u8string();
  const std::string under = qvx_ServeRootPrefix(m_root);
  if (ec || target.size() <= under.size() || target.compare(0, under.size(), under) != 0) return false;
  const std::string targetRel = target.substr(under.size());
  // A resolved path holds no link; where it still names rel, the link was not resolved.
  return targetRel != rel && IsTaken(targetRel, false, listings);
}

bool qvx_CServeProject::Shows(const std::string &rel, bool isFolder) {
  if (rel.empty()) return isFolder;
  Listings listings;
  return IsTaken(rel, isFolder, listings);
}

qvx_CServeFile qvx_CServeProject::Detect(const std::string &rel) {
  qvx_CServeFile file;
  qvx_ServeStatFile(AbsPath(rel), file.size, file.mtimeMs);
  // The ilks are handed the path from the root, as the editor hands them its resource paths;
  // the file is decided as detect --all decides it.
  qvx_CCliWalkEntry entry;
  entry.rel = entry.shown = rel;
  qvx_CCliDetectDecision decision;
  m_decider.Decide(entry, decision);
  file.kind = decision.kind >= 0 ? decision.kind : -1;
  if (file.kind >= 0) file.claims.push_back(file.kind);
  for (const int claim : decision.claims)
    if (claim != file.kind) file.claims.push_back(claim);
  if (file.kind < 0) file.problem = decision.unreadReason;
  return file;
}

const qvx_CServeFile &qvx_CServeProject::Record(const std::string &rel) {
  const auto it = m_files.find(rel);
  if (it != m_files.end()) return it->second;
  qvx_CServeFile file = Detect(rel);
  file.json = Dumped(FileJson(rel, file));
  const qvx_CServeIndexLock::Write write(m_lock);
  return m_files[rel] = std::move(file);
}

const qvx_CServeFile *qvx_CServeProject::File(const std::string &rel) {
  Listings listings;
  const auto it = m_files.find(rel);
  // A link known before is asked again: its target may have gone out of the view since.
  if (it != m_files.end()) return LeadsToShown(rel, listings) ? &it->second : nullptr;
  std::error_code ec;
  if (!fs::is_regular_file(fs::u8path(AbsPath(rel)), ec) || !IsTaken(rel, false, listings)) return nullptr;
  return &Record(rel);
}

nlohmann::ordered_json qvx_CServeProject::FileJson(const std::string &rel, const qvx_CServeFile &file) const {
  nlohmann::ordered_json json = {{"name", qvx_ServeBaseName(rel)}, {"path", rel},       {"size", file.size},
                                 {"mtime", file.mtimeMs},           {"kind", file.kind}, {"claims", file.claims}};
  if (!file.problem.empty()) json["problem"] = file.problem;
  const std::string unopenable = UnopenableReason(rel);
  if (!unopenable.empty()) json["unopenable"] = unopenable;
  return json;
}

nlohmann::ordered_json qvx_CServeProject::ProjectJson() const {
  std::vector<long long> counts(m_kinds.size(), 0);
  long long unclaimed = 0, problems = 0;
  std::size_t files = 0;
  {
    const qvx_CServeIndexLock::Read read(m_lock);
    files = m_files.size();
    for (const auto &entry : m_files) {
      if (entry.second.kind >= 0)
        ++counts[static_cast<std::size_t>(entry.second.kind)];
      else
        ++unclaimed;
      if (!entry.second.problem.empty()) ++problems;
    }
  }
  nlohmann::ordered_json kinds = nlohmann::ordered_json::array();
  for (std::size_t i = 0; i < m_kinds.size(); ++i) {
    const qvx_CServeKind &kind = m_kinds[i];
    nlohmann::ordered_json json = {{"id", i},
                                   {"desc", kind.desc},
                                   {"name", kind.name},
                                   {"icon", kind.icon},
                                   {"view", kind.view},
                                   {"new_name", kind.newName},
                                   {"new_file", kind.canNewFile},
                                   {"has_name", kind.hasName},
                                   {"count", counts[i]}};
    if (!kind.iconWarning.empty()) json["icon_warning"] = kind.iconWarning;
    kinds.push_back(std::move(json));
  }
  return {{"root", m_root},
          {"config", m_cfgPath},
          {"kinds", std::move(kinds)},
          {"unclaimed", unclaimed},
          {"problems", problems},
          {"scan", {{"done", m_scanDone.load()}, {"files", files}, {"seconds", m_scanSeconds.load()}}}};
}

int qvx_CServeProject::FolderBody(const std::string &rel, std::string &body, std::string &error,
                                  const EntriesFn &entries) const {
  qvx_CCliWalkListing listing;
  const qvx_CUtilPtr<qvx_CEditorMsgHandler> collect(new qvx_CEditorMsgHandler(nullptr));
  if (!qvx_CCliWalk::ListFolder(collect.Get(), m_project, qvx_CCliWalkOptions(), rel, listing)) {
    error = "The folder \"" + rel + "\" cannot be listed: " +
            (collect->GetRecords().empty() ? std::string("it cannot be read")
                                           : qvx_CliStdOf(collect->GetRecords()[0].msg.FormatText()));
    return listing.denied ? 403 : 500;
  }
  if (!listing.reached) {
    error = "\"" + rel + "\" is not one of the project's folders (hidden, a version-control folder, or left out "
            "by its ignore rules).";
    return 404;
  }
  nlohmann::ordered_json folders = nlohmann::ordered_json::array();
  for (const std::string &name : listing.folders) {
    const std::string path = qvx_ServeJoin(rel, name);
    nlohmann::ordered_json folder = {{"name", name}, {"path", path}};
    const std::string unopenable = UnopenableReason(path);
    if (!unopenable.empty()) folder["unopenable"] = unopenable;
    folders.push_back(std::move(folder));
  }
  // Regular files are listed from the index; links (listed when their target is a regular file
  // that the page shows) and files not yet known are the session's thread's to judge.
  std::vector<std::string> paths, ask, asked;
  std::vector<bool> plain;
  std::error_code ec;
  for (std::size_t i = 0; i < listing.files.size(); ++i) {
    const std::string path = qvx_ServeJoin(rel, listing.files[i]);
    if (listing.fileIsLink[i]) {
      const fs::file_status status = fs::symlink_status(fs::u8path(AbsPath(path)), ec);
      if (!fs::is_regular_file(status) && !fs::is_symlink(status)) continue;
      plain.push_back(fs::is_regular_file(status));
    } else {
      plain.push_back(true);
    }
    paths.push_back(path);
  }
  std::vector<std::string> found(paths.size());
  std::vector<std::size_t> askedAt;
  {
    const qvx_CServeIndexLock::Read read(m_lock);
    for (std::size_t i = 0; i < paths.size(); ++i) {
      const auto known = plain[i] ? m_files.find(paths[i]) : m_files.end();
      if (known != m_files.end()) {
        found[i] = known->second.json;
      } else {
        ask.push_back(paths[i]);
        askedAt.push_back(i);
      }
    }
  }
  if (!ask.empty()) {
    if (!entries(ask, asked) || asked.size() != ask.size()) return 0;
    for (std::size_t i = 0; i < askedAt.size(); ++i) found[askedAt[i]] = std::move(asked[i]);
  }
  body = Dumped({{"path", rel}, {"folders", std::move(folders)}});
  body.pop_back();  // the closing brace: the files follow as the members' last
  body += ",\"files\":";
  AppendArray(body, found);
  body += '}';
  return 200;
}

bool qvx_CServeProject::ListingEntries(const std::vector<std::string> &rels, std::vector<std::string> &out,
                                       const std::function<bool()> &gone) {
  Listings listings;
  std::error_code ec;
  for (const std::string &rel : rels) {
    if (gone()) return false;
    if (fs::is_symlink(fs::symlink_status(fs::u8path(AbsPath(rel)), ec)) &&
        !(fs::is_regular_file(fs::u8path(AbsPath(rel)), ec) && LeadsToShown(rel, listings))) {
      out.emplace_back();
      continue;
    }
    out.push_back(Record(rel).json);
  }
  return true;
}

long long qvx_CServeProject::KnownSize(const std::string &rel) const {
  const qvx_CServeIndexLock::Read read(m_lock);
  const auto it = m_files.find(rel);
  return it == m_files.end() ? -1 : it->second.size;
}

std::string qvx_CServeProject::SearchBody(const std::string &name, const std::string &kind, std::size_t limit) const {
  const std::string lowerName = Lower(name), lowerKind = Lower(kind);
  std::vector<std::string> files;
  std::size_t total = 0;
  {
    const qvx_CServeIndexLock::Read read(m_lock);
    for (const auto &entry : m_files) {
      if (!Holds(qvx_ServeBaseName(entry.first), lowerName)) continue;
      if (!lowerKind.empty()) {
        const bool unclaimed = entry.second.kind < 0;
        const qvx_CServeKind *of = unclaimed ? nullptr : &m_kinds[static_cast<std::size_t>(entry.second.kind)];
        if (unclaimed ? !Holds("unclaimed", lowerKind) : !Holds(of->desc, lowerKind) && !Holds(of->name, lowerKind))
          continue;
      }
      if (total++ < limit) files.push_back(entry.second.json);
    }
  }
  std::string body = Dumped({{"total", total}, {"truncated", total > limit}, {"scan_done", m_scanDone.load()}});
  body.pop_back();
  body += ",\"files\":";
  AppendArray(body, files);
  body += '}';
  return body;
}

std::string qvx_CServeProject::ConflictsBody() const {
  std::vector<std::string> files;
  {
    const qvx_CServeIndexLock::Read read(m_lock);
    for (const auto &entry : m_files)
      if (entry.second.claims.size() > 1) files.push_back(entry.second.json);
  }
  std::string body = Dumped({{"scan_done", m_scanDone.load()}});
  body.pop_back();
  body += ",\"files\":";
  AppendArray(body, files);
  body += '}';
  return body;
}

void qvx_CServeProject::Forget(const std::string &rel) {
  const qvx_CServeIndexLock::Write write(m_lock);
  m_files.erase(rel);
  // Everything under rel/ sorts between "rel/" and "rel0" ('0' follows '/').
  m_files.erase(m_files.lower_bound(rel + "/"), m_files.lower_bound(rel + "0"));
}

nlohmann::ordered_json qvx_CServeProject::Changed(const std::vector<std::string> &paths) {
  nlohmann::ordered_json changes = nlohmann::ordered_json::array();
  Listings listings;
  for (const std::string &rel : paths) {
    const std::string name = qvx_ServeBaseName(rel);
    if (rel == qvx_ServeGitIndexChange) {
      // What git tracks changed: any folder may show more or less, so the whole tree is taken anew.
      m_files.clear();
      m_scanFolders.push_back(m_root);
      m_scanDone = false;
      changes.push_back({{"path", rel}, {"what", "rules"}});
      continue;
    }
    if (name == ".gitignore" || name == ".ignore") {
      // The rules of a folder changed: what lies under it is taken anew.
      const std::string folder = qvx_ServeFolderOf(rel);
      if (folder.empty()) {
        const qvx_CServeIndexLock::Write write(m_lock);
        m_files.clear();
      } else
        Forget(folder);
      if (folder.empty() || IsTaken(folder, true, listings)) {
        m_scanFolders.push_back(AbsPath(folder));
        m_scanDone = false;
      }
      changes.push_back({{"path", rel}, {"what", "rules"}});
      continue;
    }
    const bool known = m_files.count(rel) > 0;
    Forget(rel);
    std::error_code ec;
    const bool isFolder = fs::is_directory(fs::symlink_status(fs::u8path(AbsPath(rel)), ec));
    const bool isFile = !isFolder && fs::is_regular_file(fs::u8path(AbsPath(rel)), ec);
    if ((isFolder || isFile) && !IsTaken(rel, isFolder, listings)) {
      // Left out by the walk: never shown, so only a file that was shown goes.
      if (known) changes.push_back({{"path", rel}, {"what", "deleted"}});
    } else if (isFolder) {
      // A folder that came: what it holds is listed when it is opened, and by the scan.
      m_scanFolders.push_back(AbsPath(rel));
      m_scanDone = false;
      changes.push_back({{"path", rel}, {"what", "created"}, {"folder", true}});
    } else if (isFile) {
      Record(rel);
      // The version lets a page tell its own save from someone else's change.
      changes.push_back({{"path", rel}, {"what", known ? "changed" : "created"}, {"version", qvx_ServeVersionOf(AbsPath(rel))}});
    } else {
      changes.push_back({{"path", rel}, {"what", "deleted"}});
    }
  }
  return changes;
}

bool qvx_CServeProject::ScanStep(double seconds) {
  const auto start = std::chrono::steady_clock::now();
  const auto elapsed = [&start] {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  };
  qvx_CCliWalkEntry entry;
  Listings listings;
  while (elapsed() < seconds) {
    if (!m_walk) {
      if (m_scanFolders.empty()) break;
      const std::string folder = m_scanFolders.back();
      m_scanFolders.pop_back();
      bool given = false;
      m_walk.reset(new qvx_CCliWalk(m_session.GetMsgHandler(), m_project, qvx_CCliWalkOptions(),
                                    [folder, given](qvx_CCliGivenPath &path) mutable {
                                      if (given) return false;
                                      path.path = folder;
                                      return given = true;
                                    }));
    }
    if (!m_walk->Next(entry))
      m_walk.reset();
    else if (entry.brokenLink.empty() && !entry.submodule && (entry.listedPlain || LeadsToShown(entry.rel, listings)))
      Record(entry.rel);
  }
  m_scanSeconds = m_scanSeconds + elapsed();
  m_scanDone = !m_walk && m_scanFolders.empty();
  return !m_scanDone;
}
