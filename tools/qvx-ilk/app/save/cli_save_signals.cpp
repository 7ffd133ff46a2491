#include "save/cli_save_signals.h"

#include <initializer_list>

#include "quorvex_util/util_file_tmp.h"

#if defined(_WIN32)
#  include <windows.h>
#else
#  include <cerrno>
#  include <signal.h>
#  include <unistd.h>
#endif

namespace {

#if defined(_WIN32)

BOOL WINAPI OnConsoleEnd(DWORD) {
  char path[qvx_UtilFileTmpPathCap];
  wchar_t wide[qvx_UtilFileTmpPathCap];
  for (int slot = 0; slot < qvx_UtilFileTmpSlotCnt; ++slot) {
    if (!qvx_UtilFileTmpInFlight(slot, path, sizeof path)) continue;
    if (MultiByteToWideChar(CP_UTF8, 0, path, -1, wide, qvx_UtilFileTmpPathCap) > 0) DeleteFileW(wide);
  }
  // Not handled: the system's own handler ends the process.
  return FALSE;
}

#else

// Only async-signal-safe calls: the list is read into a buffer of the handler's own.
void OnEndSignal(int signo) {
  const int savedErrno = errno;
  char path[qvx_UtilFileTmpPathCap];
  for (int slot = 0; slot < qvx_UtilFileTmpSlotCnt; ++slot)
    if (qvx_UtilFileTmpInFlight(slot, path, sizeof path)) unlink(path);
  errno = savedErrno;
  // The handler was installed to run once (SA_RESETHAND): the same signal now ends the process.
  raise(signo);
}

#endif

}  // namespace

void qvx_CliInstallSaveSignals() {
#if defined(_WIN32)
  SetConsoleCtrlHandler(OnConsoleEnd, TRUE);
#else
  struct sigaction action = {};
  action.sa_handler = OnEndSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESETHAND;
  for (const int signo : {SIGINT, SIGTERM, SIGHUP}) {
    // A signal that the caller set to be ignored (nohup) stays ignored.
    struct sigaction before;
    if (sigaction(signo, nullptr, &before) == 0 && before.sa_handler == SIG_IGN) continue;
    sigaction(signo, &action, nullptr);
  }
  signal(SIGXFSZ, SIG_IGN);
#endif
}
