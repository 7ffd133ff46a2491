// A program that links the host libraries and qvx-ilk's signal handlers, for the signal tests:
// it saves a large file over an existing one and, at the save's third write, tells the test
// through a pipe and waits there to be signalled; or it saves under a file-size limit.
//
//   save_signal_child FILE FD stop     stop in the middle of the save; write one byte to FD
//   save_signal_child FILE FD fsize    save under a 100 KB file-size limit; exit 3 when refused

#include <cstdlib>
#include <cstring>
#include <string>

#include <sys/resource.h>
#include <unistd.h>

#include "quorvex_util/util_file.h"
#include "quorvex_util/util_file_faults.h"
#include "save/cli_save_signals.h"

namespace {

int g_fd = -1;

void StopAtThirdWrite(qvx_EUtilFileFaultPoint point, void *) {
  static int writes = 0;
  if (point != qvx_UtilFileFaultWrite || ++writes != 3) return;
  const char ready = 's';
  if (write(g_fd, &ready, 1) != 1) std::_Exit(4);
  for (;;) pause();
}

}  // namespace

int main(int argc, char **argv) {
  if (argc != 4) return 2;
  g_fd = std::atoi(argv[2]);
  const std::string mode = argv[3];
  qvx_CliInstallSaveSignals();
  if (mode == "stop") {
    qvx_CUtilFileFaults faults;
    faults.hook = StopAtThirdWrite;
    qvx_UtilFileSetFaults(faults);
  } else if (mode == "fsize") {
    struct rlimit limit = {100000, 100000};
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) return 2;
  } else {
    return 2;
  }
  // Pieces larger than the save's buffer, so that each write goes to the file.
  const std::string piece(256 * 1024, 'n');
  const qvx_CUtilPtr<qvx_CUtilStream> dest(new qvx_CUtilDestFile(nullptr, "", "", argv[1], true, -1));
  for (int i = 0; i < 16; ++i) dest->Write(piece.data(), static_cast<int>(piece.size()));
  return dest->Close() ? 0 : 3;
}
