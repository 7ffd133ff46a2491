// qvx_CCliWalk: the files that a command is given, one entry at a time, in a stable order.
//
// The given paths come from a source (the command line, or --files-from), each in turn. A path
// that names a file (or a link to one) gives that file, whatever its name: the user named it;
// so does a link that leads nowhere, with the reason, as below. A folder gives its entries
// sorted by name (byte order), files and folders together, each folder entered where it sorts,
// so the order is the same on every run and every system. A link to a folder typed on the
// command line is followed (the user named that folder); one from a list is an entry like those
// of a folder, followed only with options.follow. A given path that is, or lies in, a
// version-control folder is left out, with a warning, and counted as such. Inside a folder:
//   - version-control folders (.git, .hg, .svn) are never entered;
//   - hidden entries (a name that starts with '.') are skipped, unless options.hidden;
//   - entries that an --exclude glob takes are skipped (gitignore syntax, from the project root);
//   - unless options.noIgnore, .ignore files are honoured everywhere and .gitignore files
//     inside a git work tree (a folder with .git, or below one), as git reads them
//     (cli_ignore.h), with those of the folders above a given folder, up to the work tree's top
//     (or the project root outside a work tree), the repository's info/exclude and the user's
//     excludes file (cli_git_excludes.h), in git's order;
//   - unless options.noIgnore, inside a git work tree the files its index tracks
//     (cli_git_index.h) are taken whatever the ignore rules say, as `git ls-files --cached
//     --others --exclude-standard` lists them: an ignored folder with tracked files below it is
//     entered for those alone. A submodule is one entry (submodule), not entered. An index that
//     is not understood is a warning at its path, and the rules alone decide;
//   - links to folders are not followed unless options.follow; a followed link that leads back
//     to a folder the walk is inside is a loop: reported as a warning and skipped;
//   - a link that leads nowhere (a missing target, or links that loop among themselves) is
//     given as a file with the reason, so that it is not lost: the command tells the user;
//   - devices, sockets and pipes are skipped.
// Every skip is counted by its reason (GetSkips), for the summary.
//
// Each file is given once however the given paths overlap (a folder and what lies in it, one
// file twice): at the first place the walk gets to it; a folder given again, or lying in one
// already walked that took it, gives nothing. What was given so far is remembered, by path.
//
// An entry holds the path as the user wrote it joined with '/' and the entries' names, and the
// same relative to the project root, as the editor hands paths to its ilks (qvx_CCliProject::
// RelOf; a given folder is listed at that path under the root, so a ".." in it goes where the
// system takes it). A given path outside the root, one that does not exist, and a folder that
// cannot be listed are reported as errors (located by that path, with the reason), and the walk
// goes on with the rest.
//
// Only the folders being walked are held in memory (each one's sorted entries), so a tree of
// any size is walked in memory that depends on its depth and its widest folder. A folder is
// entered (listed, its ignore files read, its entries filtered) when the walk gets to it, or,
// with a helper (cli_walk_ahead.h), ahead of time on other threads: the walk tells the helper a
// folder's subfolders as it enters the folder. What the walk gives is the same either way.
//
// ListFolder gives one folder as a walk from the project root takes it, for a view that opens
// folders one at a time (the asset browser): whether such a walk reaches the folder at all (no
// folder on the way down from the root is a version-control folder, hidden, excluded or
// ignored, by the rules of the folders above it), and then the names of the files it gives
// there and of the folders it enters, each sorted (a submodule is neither). Its rules are the walk's own, so the view and
// detect agree on every file.
//
//   qvx_CCliWalk walk(handler, project, options, source);
//   for (qvx_CCliWalkEntry entry; walk.Next(entry);) ... entry.shown, entry.rel ...
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "project/cli_project.h"
#include "walk/cli_walk_ahead.h"
#include "quorvex_util/util_msg_handler.h"

struct qvx_CCliWalkOptions {
  bool hidden = false;
  bool noIgnore = false;
  bool follow = false;
  std::vector<std::string> excludes;
};

struct qvx_CCliWalkEntry {
  std::string shown;
  std::string rel;
  std::string brokenLink;  // why the entry, a link, leads to nothing; empty for a file
  // Known from its folder's listing to be no symbolic link (a path given to the walk is not
  // looked at for it), so that who must know costs no call of its own for most files.
  bool listedPlain = false;
  bool submodule = false;  // a submodule's folder, which the walk gives as one entry
};

struct qvx_CCliWalkSkips {
  long long vcs = 0;            // version-control folders
  long long hidden = 0;         // hidden files and folders
  long long ignored = 0;        // by .gitignore, .ignore
  long long excluded = 0;       // by --exclude
  long long linkedFolders = 0;  // links to folders, not followed
  long long loops = 0;          // followed links that lead back up
  long long special = 0;        // devices, sockets, pipes
};

struct qvx_CCliWalkListing {
  bool reached = false;
  bool denied = false;  // when ListFolder fails: a folder on the way may not be listed by this user
  std::vector<std::string> folders;
  std::vector<std::string> files;  // links that lead nowhere left out
  std::vector<bool> fileIsLink;    // for each of files: a symbolic link (else a regular file)
};

// A path given to the walk; listed: it comes from a list (--files-from), not the command line.
struct qvx_CCliGivenPath {
  std::string path;
  bool listed = false;
};

// The next given path into given; false when there are no more.
using qvx_TCliPathSource = std::function<bool(qvx_CCliGivenPath &given)>;

class qvx_CCliWalk {
 public:
  qvx_CCliWalk(qvx_CUtilMsgHandler *handler, const qvx_CCliProject &project, const qvx_CCliWalkOptions &options,
               qvx_TCliPathSource source, qvx_CCliWalkHelper *helper = nullptr);
  ~qvx_CCliWalk();
  qvx_CCliWalk(const qvx_CCliWalk &) = delete;
  qvx_CCliWalk &operator=(const qvx_CCliWalk &) = delete;

  // The next file, or false at the end.
  bool Next(qvx_CCliWalkEntry &entry);
  const qvx_CCliWalkSkips &GetSkips() const;

  // rel: the folder's path from the project root, '/' between steps ("" for the root). False
  // when a folder on the way cannot be listed (reported, located by its absolute path).
  static bool ListFolder(qvx_CUtilMsgHandler *handler, const qvx_CCliProject &project,
                         const qvx_CCliWalkOptions &options, const std::string &rel, qvx_CCliWalkListing &listing);

 private:
  struct State;
  std::unique_ptr<State> m_state;
};
