// The program's side of saves when the process is told to end: a save interrupted by SIGINT,
// SIGTERM or SIGHUP removes its temporary file before the process ends (the handler removes
// every temporary file that the host's saves have in flight, util_file_tmp.h, then ends the
// process by the same signal, so that the shell sees why); SIGXFSZ is ignored, so that a
// file-size limit makes the write fail with a located error instead of killing the process.
// On Windows the console's Ctrl+C, Ctrl+Break and close events do the same.
//
// The host libraries install no handler: an editor owns its process's signals. Call once, at
// start-up, before the first save.
#pragma once

void qvx_CliInstallSaveSignals();
