/*
 * Keeps one process-wide set of faults, a write counter and a hook, which the file streams consult
 * point by point to learn whether to fail there.
 */
#include "quorvex_util/util_file_faults.h"

namespace {

qvx_CUtilFileFaults s_faults;
int s_writeCnt = 0;
bool s_inHook = false;

}  // namespace

void qvx_UtilFileSetFaults(const qvx_CUtilFileFaults &faults) {
  s_faults = faults;
  s_writeCnt = 0;
}

bool qvx_UtilFileFaultHits(qvx_EUtilFileFaultPoint point) {
  // Work the hook does still meets the faults and counts its writes: with failWriteAt 1, a write
  // made inside the hook is number 1 and fails, and the write that called the hook passes as 2.
  if (s_faults.hook && !s_inHook) {
    struct InHook {
      InHook() { s_inHook = true; }
      ~InHook() { s_inHook = false; }
    } inHook;
    s_faults.hook(point, s_faults.hookContext);
  }
  switch (point) {
    case qvx_UtilFileFaultOpen:
      return s_faults.failOpen;
    case qvx_UtilFileFaultRead:
      return s_faults.failRead;
    case qvx_UtilFileFaultWrite:
      if (s_writeCnt < 0x7fffffff) ++s_writeCnt;
      return s_faults.failWriteAt > 0 && s_writeCnt == s_faults.failWriteAt;
    case qvx_UtilFileFaultFlush:
      return s_faults.failFlush;
    case qvx_UtilFileFaultSync:
      return s_faults.failSync;
    case qvx_UtilFileFaultRename:
      return s_faults.failRename;
    case qvx_UtilFileFaultSyncFolder:
      return s_faults.failSyncFolder;
    case qvx_UtilFileFaultXattr:
      return s_faults.failXattr;
  }
  return false;
}
