// Fail points of the host's file streams, for tests.
//
// A test sets the points at which qvx_CUtilCachedFile and qvx_CUtilDestFile are to fail; each
// stream consults them at that point and, when told to, fails exactly as if the system had
// failed there: it reports the failure with the path and the reason qvx_UtilFileFaultReason,
// enters its failed state and, for a destination, removes its temporary file at Close.
//
// A hook, when set, is called at every point a stream passes, before the point's fault is
// consulted: there a test acts at a chosen moment of a save, as another program would (changes
// the file between the read and the replace, runs a second save of the same file, stops the
// process to be signalled). Points that the hook's own work passes do not call it again.
//
// The points hold for the whole process until they are set again; the write count starts at
// 1 with every qvx_UtilFileSetFaults. They are plain state of quorvex_util, meant for one test
// at a time on one thread. qvx_CUtilFileFaultScope sets them for its lifetime and then clears
// them all.
//
//   qvx_CUtilFileFaults faults;
//   faults.failSync = true;
//   qvx_CUtilFileFaultScope scope(faults);
//   ... save a file: the save fails at the sync and the old file stays as it was ...
#pragma once

#include "quorvex_util/util_api.h"

// Consulted by the file streams at each point: whether that point is to fail now.
enum qvx_EUtilFileFaultPoint {
  qvx_UtilFileFaultOpen,
  qvx_UtilFileFaultRead,
  qvx_UtilFileFaultWrite,
  qvx_UtilFileFaultFlush,
  qvx_UtilFileFaultSync,
  // Just before a destination replaces its target: after its content is on the disk, before it
  // checks that the target is still the file it was, and moves.
  qvx_UtilFileFaultRename,
  // Just after the move: making it durable, by syncing the folder that now holds the new file.
  qvx_UtilFileFaultSyncFolder,
  // Copying one of the old file's extended attributes to the temporary file (Linux), once for
  // each attribute. Its fault fails as the system fails an attribute that the user may not set
  // (a trusted.* one for a user who is not root): the reason is the system's "not permitted".
  qvx_UtilFileFaultXattr,
};

// The reason that an injected failure reports in place of the system's.
#define QVX_UTIL_FILE_FAULT_REASON "injected file fault"

struct qvx_CUtilFileFaults {
  // Opening a cached file, or creating a destination's temporary file.
  bool failOpen = false;
  // Reading a cached file's content.
  bool failRead = false;
  // The k-th qvx_CUtilDestFile::Write call with bytes to write, counted over all destinations
  // from 1 since the points were set; 0 fails none.
  int failWriteAt = 0;
  // Writing out what a destination still holds in its buffer, at Close.
  bool failFlush = false;
  // Making a destination's content durable (fsync, FlushFileBuffers), at Close.
  bool failSync = false;
  // Moving a destination's temporary file over its target, at Close.
  bool failRename = false;
  // Syncing the folder after that move, at Close: the new content is in place, and the failure
  // says that it may not survive a crash of the machine.
  bool failSyncFolder = false;
  // Setting each extended attribute on the temporary file, at the destination's open.
  bool failXattr = false;
  // Called with hookContext at every point (see above); null: none.
  void (*hook)(qvx_EUtilFileFaultPoint point, void *context) = nullptr;
  void *hookContext = nullptr;
};

QVX_UTIL_API void qvx_UtilFileSetFaults(const qvx_CUtilFileFaults &faults);
// For qvx_UtilFileFaultWrite every call counts one write.
QVX_UTIL_API bool qvx_UtilFileFaultHits(qvx_EUtilFileFaultPoint point);

class qvx_CUtilFileFaultScope {
 public:
  explicit qvx_CUtilFileFaultScope(const qvx_CUtilFileFaults &faults) { qvx_UtilFileSetFaults(faults); }
  ~qvx_CUtilFileFaultScope() { qvx_UtilFileSetFaults(qvx_CUtilFileFaults()); }
  qvx_CUtilFileFaultScope(const qvx_CUtilFileFaultScope &) = delete;
  qvx_CUtilFileFaultScope &operator=(const qvx_CUtilFileFaultScope &) = delete;
};
