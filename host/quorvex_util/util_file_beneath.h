// Paths opened beneath the project root, so that neither a link nor a race takes a stream out
// of it.
//
// While a qvx_CUtilFileBeneathScope lives on a thread, every relative path that the host's file
// streams take there is resolved beneath the thread's project root (util_file_root.h; the working
// folder when none is set): reads, saves, their temporary files and the removal of stale ones,
// scratch files and qvx_UtilFileIdentAt. A scope is made and goes on one thread; scopes nest,
// and the innermost holds the root. The scope opens the root's folder once and holds it;
// each step of a path, and of each link met on the way, is looked up in the folder reached
// before it, never by the path's text again, so that a folder swapped for a link while a stream
// opens cannot lead it elsewhere. A save makes its temporary file in the target's folder so
// reached (exclusively, never through a link), and renames it within that folder.
//
// Links are followed only while they stay beneath the root: a relative link is taken from the
// folder that holds it, and a ".." goes up from the folder reached (after a link, out of the
// folder that the link led to), as the system takes it. An absolute link is refused, even one
// whose text names a place under the root (that text names the root by a path, which need not
// be the folder the scope holds), and so is a ".." above the root: such a path "leads out"
// (qvx_CUtilFileSys::IsLeadingOut; a read or a save reports "util/stream/util_file.leads_out"). More
// than 40 links on the way are the system's "too many levels of symbolic links". A stream's
// name and reports keep the path as it was given. Absolute paths are opened as before.
//
// How: on Linux, openat2 with RESOLVE_BENEATH and RESOLVE_NO_MAGICLINKS from the root's
// descriptor. Where the kernel has no openat2, or a filter forbids it (decided once per process,
// by a first call), a walk from the root's descriptor does the same: each step opened with
// O_NOFOLLOW, each link read from the descriptor of the link that was opened and resolved by the
// walk itself, a ".." taken back along the names that led to the folder reached. On Windows each
// file is opened by its path and kept only when the final path of the open handle
// (GetFinalPathNameByHandleW) lies under the root folder's; a save's temporary file is checked
// so against its folder as soon as it is made, and removed through its handle when it lies
// elsewhere. There a ".." is taken in the text, as Windows takes it, and of a link only where
// it ends counts: one that leaves the root and comes back, or an absolute one into the root, is
// followed.
//
//   qvx_CUtilFileBeneathScope beneath;   // on the thread that serves the project
//   ... streams opened with relative paths stay beneath the thread's root ...
#pragma once

#include <cstdint>

#include "quorvex_util/util_api.h"
#include "quorvex_util/util_file_ident.h"
#include "quorvex_util/util_str.h"

class QVX_UTIL_API qvx_CUtilFileBeneathScope {
 public:
  // Opens the thread's root (the working folder when none is set). A root that cannot be opened
  // now is tried again at each open, which fails with the system's reason until it can.
  qvx_CUtilFileBeneathScope();
  ~qvx_CUtilFileBeneathScope();
  qvx_CUtilFileBeneathScope(const qvx_CUtilFileBeneathScope &) = delete;
  qvx_CUtilFileBeneathScope &operator=(const qvx_CUtilFileBeneathScope &) = delete;

 private:
  friend class qvx_CUtilFileBeneathAccess;

  qvx_CUtilFileBeneathScope *m_outer;
  // The root's folder and the root it was opened for; reopened when the thread's root changes.
  std::intptr_t m_root;
  qvx_CUtilStr m_rootPath;
};

// What is at rel beneath the calling thread's root, as a stream of a scope would find it (links
// followed); with no scope on the thread the root is opened for the call.
enum class qvx_EUtilFileLook { Missing, Regular, Folder, Other, LeadsOut, Unreachable };
struct qvx_CUtilFileLook {
  qvx_EUtilFileLook kind = qvx_EUtilFileLook::Missing;
  // The system's reason for Unreachable (a folder that may not be searched, a loop of links), and
  // whether it is one of these two: this user may not reach it, or the name is not one the file
  // system takes (too long).
  qvx_CUtilStr reason;
  bool denied = false;
  bool refusedName = false;
};
QVX_UTIL_API qvx_CUtilFileLook qvx_UtilFileLookBeneath(const qvx_CUtilStr &rel);

// How this process resolves paths beneath the root. Openat2 is chosen at the first use where the
// kernel takes it; the environment variable QVX_UTIL_FILE_BENEATH=walk (read then) or
// qvx_UtilFileForceBeneathWalk chooses the walk, which tests use to try both on one machine.
enum class qvx_EUtilFileBeneathWay { Openat2, Walk, FinalPath };
QVX_UTIL_API qvx_EUtilFileBeneathWay qvx_UtilFileBeneathWay() noexcept;
// For tests: on, the walk from now on; off, the way the system offers (Linux; Windows has one).
QVX_UTIL_API void qvx_UtilFileForceBeneathWalk(bool on) noexcept;

#include "quorvex_util/util_file_sys.h"

// The streams' side of the above; internal to quorvex_util.
class qvx_CUtilFileBeneath {
 public:
  typedef qvx_CUtilFileSys::Handle Handle;
  typedef qvx_CUtilFileSys::Place Place;

  // Whether a stream of the calling thread opens path beneath the root: a scope lives and path
  // is relative.
  static bool Applies(const qvx_CUtilStr &path) noexcept;
  // rel opened for reading as qvx_CUtilFileSys::OpenRead opens it.
  static bool OpenRead(const qvx_CUtilStr &rel, Handle *handle, int *err);
  // The identity of the file at rel now; not known when nothing is there.
  static bool IdentAt(const qvx_CUtilStr &rel, qvx_CUtilFileIdent *ident, int *err);
  // Where rel lives: *place gets its folder, opened (the caller closes place->folder), and its
  // name there. With followLast a link at the last step is followed as far as it leads beneath
  // the root, to the place that it names (which need not exist); without, the last step is
  // taken as it is. A path that names a folder answers the folder's parent and its name, or,
  // for the root and a path that ends in "." or "..", the folder itself and ".".
  static bool OpenPlace(const qvx_CUtilStr &rel, bool followLast, Place *place, int *err);
  // The path of place as the system names it now, for the signal handlers' list of temporary
  // files; empty when the system does not tell.
  static qvx_CUtilStr SysPathOf(const Place &place);
};
