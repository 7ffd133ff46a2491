// The temporary files of saves (qvx_CUtilDestFile): their names, the list of those in flight,
// and the removal of those that this machine's dead processes left behind.
//
// A temporary file lies beside its target and is named after it, the machine and the process
// that made it: ".<name>.qvx-<host>-<process id>-<serial>.tmp" (hidden on Linux). Before a
// save makes one, it removes the temporary files in its folder that name this machine and a
// process that no longer runs (one killed in the middle of a save); another machine's, and a
// living process's, are never touched.
//
// Every temporary file that exists, or is about to, is in a list of fixed size, so that a
// program's signal handler can remove them before the process ends (the host installs no
// handler of its own: the program owns its signals). Reading the list allocates nothing, takes
// no lock and may run in a signal handler; a save that finds every slot taken goes on unlisted.
//
//   for (int slot = 0; slot < qvx_UtilFileTmpSlotCnt; ++slot)
//     if (qvx_UtilFileTmpInFlight(slot, path, sizeof path)) unlink(path);
//
// qvx_CUtilScratchFile gives a caller a temporary name of the same form for work of its own (a
// new document made there first, then saved under its real name): listed while the object
// lives, removed with whatever is at it when the object goes, and, should the process die
// first, removed by the next save in its folder.
#pragma once

#include "quorvex_util/util_api.h"

constexpr int qvx_UtilFileTmpSlotCnt = 16;
// Room for one path in a slot, its zero included; a longer path is not listed (the system's
// own limit for a path is shorter).
constexpr int qvx_UtilFileTmpPathCap = 4096;

// Copies the UTF-8 path in slot, with its zero, into buf (of cap bytes) and answers true, when
// the slot holds one that is not being rewritten meanwhile; false otherwise (also for a slot
// out of range or a buf too small). Async-signal-safe.
QVX_UTIL_API bool qvx_UtilFileTmpInFlight(int slot, char *buf, int cap) noexcept;

#include <cstdint>

#include "quorvex_util/util_str.h"

// The saves' side of the above; internal to quorvex_util.
class qvx_CUtilFileTmp {
 public:
  // A new temporary path beside target, numbered within this process.
  static qvx_CUtilStr MakePath(const qvx_CUtilStr &target);
  // Lists path as in flight and answers its slot; -1 when no slot is free or path is too long.
  static int List(const qvx_CUtilStr &path) noexcept;
  // Takes slot (from List; -1 does nothing) off the list.
  static void Unlist(int slot) noexcept;
  // Removes the temporary files in target's folder that this machine's processes left and that
  // no running process owns; quietly, since they are no one's work. target is a path, or, with a
  // folder opened beneath the root, a name in it (qvx_CUtilFileSys::Place).
  static void RemoveStale(std::intptr_t folder, const qvx_CUtilStr &target);
  // A save beneath the root has put the file at path (a stream's name) as name in folder: a
  // scratch file of the calling thread with that path is removed there when it goes.
  static void Placed(const qvx_CUtilStr &path, std::intptr_t folder, const qvx_CUtilStr &name) noexcept;
};

class QVX_UTIL_API qvx_CUtilScratchFile {
 public:
  // A name beside target, as the file layer takes paths (a relative one lies under the thread's
  // project root, or beneath it while a beneath scope lives: util_file_beneath.h). Beneath the
  // root the file is removed from the folder where a save of the thread last made it, else from
  // the folder that its path reached here, held open meanwhile; a folder on the path swapped
  // since makes no difference (the object then lives on one thread). Nothing is created: the
  // caller makes the file.
  explicit qvx_CUtilScratchFile(const qvx_CUtilStr &target);
  // Removes the file, if there is one, and takes it off the list.
  ~qvx_CUtilScratchFile();
  qvx_CUtilScratchFile(const qvx_CUtilScratchFile &) = delete;
  qvx_CUtilScratchFile &operator=(const qvx_CUtilScratchFile &) = delete;

  // Beside target, in target's own form (relative when target is).
  const qvx_CUtilStr &GetPath() const noexcept { return m_path; }

 private:
  friend class qvx_CUtilFileTmp;
  // Takes folder (a handle of its own) and name as the place of the file.
  void PlaceIn(std::intptr_t folder, const qvx_CUtilStr &name) noexcept;

  qvx_CUtilStr m_path;
  // Where the file is, as the system and the signal handlers name it; beneath the root, its
  // folder held open and its name in it.
  qvx_CUtilStr m_resolved;
  bool m_beneath;
  std::intptr_t m_folder;
  qvx_CUtilStr m_name;
  int m_slot;
  // The thread's scratch files beneath the root, for Placed.
  qvx_CUtilScratchFile *m_nextLive;
};
