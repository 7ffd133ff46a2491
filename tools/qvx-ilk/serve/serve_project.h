// qvx_CServeProject: the project as the asset browser shows it. Whatever calls into the session
// or the module (detection, the scan, changes, Shows and File) is made on the session's thread
// (serve_owner.h), which alone writes the records. The records are the host's own data, under
// a lock of their own (serve_index_lock.h): the counts, listings, search and conflicts are
// answered from them on any thread, each copying what it needs under a short read lock and
// building its answer outside it. A file that a listing finds unknown, or a link (whose target
// the session's thread judges), is handed to the session's thread (ListingEntries).
//
// It knows the kinds (the root's leaves, each with its description, icon, node view and what
// it creates), and keeps one record per file it has seen: size, time, the kind that the root
// answers, every kind that claims the file (the winner first) and, for a file that a kind
// examined but could not read, the reason. A record is made when its folder is listed or when
// the index scan reaches it, and made again only when the file changes (Changed).
//
// The index scan walks the whole tree with qvx-ilk's walk (walk/cli_walk.h: version-control and
// hidden folders skipped, .gitignore and .ignore honoured, the files git tracks taken whatever
// the rules say; a submodule is not shown) in steps of a few milliseconds
// (ScanStep answers whether there is more), so that the page's requests are answered between
// them: the first folder shows at once, the counts per kind, the search and the conflicts grow as
// the scan goes.
//
// Paths are relative to the project root, with '/' between folders, as the editor hands them
// to its ilks (the session made the root the file layer's for this thread). A folder is listed
// as the walk takes it (qvx_CCliWalk::ListFolder), and so is every file that becomes known
// otherwise (a request for it, a change on disk): what the walk leaves out (hidden entries,
// version-control folders, what the ignore rules ignore) is neither shown nor counted nor found.
#pragma once

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "editor/editor_session.h"
#include "detect/cli_detect_decide.h"
#include "project/cli_project.h"
#include "walk/cli_walk.h"
#include "quorvex_gui_interf/gui_interf_ilk.h"
#include "quorvex_util/util_ptr_array.h"
#include "serve_index_lock.h"

struct qvx_CServeKind {
  std::string desc;
  std::string name;         // the machine name (cli_kind_name.h)
  std::string icon;
  std::string iconWarning;  // a located warning when the resources have no such icon
  std::string view;         // the node's view, empty when no node could be made
  std::string newName;
  bool canNewFile = false;
  bool hasName = false;
};

struct qvx_CServeFile {
  long long size = 0;
  long long mtimeMs = 0;
  int kind = -1;            // index into the kinds; -1 unclaimed
  std::vector<int> claims;  // every kind that claims the file, the winner first
  std::string problem;      // why a kind that examined the file could not read it
  std::string json;         // its entry in listings, search and conflicts (FileJson), as text
};

class qvx_CServeProject {
 public:
  // root: the project root, absolute; project: the same for the walk.
  qvx_CServeProject(qvx_CEditorSession &session, const qvx_CCliProject &project, const std::string &root);

  const std::string &GetRoot() const { return m_root; }
  const std::vector<qvx_CServeKind> &GetKinds() const { return m_kinds; }
  qvx_CGuiInterfIlk *GetKindIlk(int kind) const { return m_leaves.FetchAt(kind); }
  // The index of the leaf, or -1.
  int KindOf(const qvx_CGuiInterfIlk *ilk) const;
  std::string AbsPath(const std::string &rel) const;

  // The kinds with their counts so far, and where the scan is. Any thread.
  nlohmann::ordered_json ProjectJson() const;
  // The folder's sub-folders and files as the answer's text; 200, else 404 when the walk leaves
  // the folder out, 403 when this user may not list it (or one on the way) or 500 when it cannot
  // be listed otherwise, with error saying why. Any thread but the session's: the files not yet
  // known, and links, go to entries, which answers false when they could not be had (the
  // session stopped, the client gone), and so does this, with status 0.
  using EntriesFn = std::function<bool(const std::vector<std::string> &rels, std::vector<std::string> &out)>;
  int FolderBody(const std::string &rel, std::string &body, std::string &error, const EntriesFn &entries) const;
  // On the session's thread, for FolderBody: each file's entry, detected now when not known, or
  // empty for a link that the page does not show; false (out unfinished) once gone says so.
  bool ListingEntries(const std::vector<std::string> &rels, std::vector<std::string> &out,
                      const std::function<bool()> &gone);
  // The record of a file, detected now when not known; null when it is not a file, or not one
  // that the page shows (Shows).
  const qvx_CServeFile *File(const std::string &rel);
  // Whether the page shows the file or folder at rel ("" the root): the walk takes it (not
  // hidden, not in a version-control folder, not ignored) and, when it is a symbolic link, what
  // the link leads to as well, so that no link shows what the walk leaves out. Every route that
  // takes a path serves only what this answers true for.
  bool Shows(const std::string &rel, bool isFolder);
  nlohmann::ordered_json FileJson(const std::string &rel, const qvx_CServeFile &file) const;
  // The size of a file that the index knows, or -1. Any thread.
  long long KnownSize(const std::string &rel) const;
  // Files known to the index whose name holds name and whose kind's description or machine
  // name holds kind (both case-blind; kind "unclaimed" matches unclaimed files), at most limit,
  // as the answer's text. Any thread.
  std::string SearchBody(const std::string &name, const std::string &kind, std::size_t limit) const;
  // Files that more than one kind claims, as the answer's text. Any thread.
  std::string ConflictsBody() const;

  // Forgets what was known of each path (a file, or a folder with everything under it) and
  // looks again; answers the changes as [{"path", "what": "created"|"changed"|"deleted"}].
  nlohmann::ordered_json Changed(const std::vector<std::string> &paths);

  bool ScanStep(double seconds);
  bool IsScanDone() const { return m_scanDone; }

 private:
  // The listings of folders by path, as one request or one batch of changes needs them.
  typedef std::map<std::string, qvx_CCliWalkListing> Listings;
  const qvx_CCliWalkListing &Listing(const std::string &folder, Listings &listings);
  // Whether the walk takes the file or folder at rel, and a link's target too (Shows).
  bool IsTaken(const std::string &rel, bool isFolder, Listings &listings);
  // Whether rel is no symbolic link, or one whose target lies under the root and is taken.
  bool LeadsToShown(const std::string &rel, Listings &listings);
  // The record of a file that the walk takes, detected now when not known.
  const qvx_CServeFile &Record(const std::string &rel);
  qvx_CServeFile Detect(const std::string &rel);
  void Forget(const std::string &rel);

  qvx_CEditorSession &m_session;
  const qvx_CCliProject &m_project;
  std::string m_root;
  qvx_CUtilPtrArray<qvx_CGuiInterfIlk> m_leaves;
  qvx_CCliDetectDecider m_decider;  // with every leaf's claim
  std::vector<qvx_CServeKind> m_kinds;
  std::string m_cfgPath;
  // By path, in order, so that a folder's files are one range. Written on the session's thread
  // under m_lock's write side; read there freely, elsewhere under its read side.
  std::map<std::string, qvx_CServeFile> m_files;
  mutable qvx_CServeIndexLock m_lock;

  // The folders (absolute) that the scan has yet to walk, and the walk under way.
  std::vector<std::string> m_scanFolders;
  std::unique_ptr<qvx_CCliWalk> m_walk;
  std::atomic<bool> m_scanDone;
  std::atomic<double> m_scanSeconds;
};

// rel's last step, its folder ("" at the root) and the two joined.
std::string qvx_ServeBaseName(const std::string &rel);
std::string qvx_ServeFolderOf(const std::string &rel);
std::string qvx_ServeJoin(const std::string &folder, const std::string &name);
