// The save overrides of qvx-ilk's commands that write files: each lifts exactly one refusal of
// a save, and that refusal's message names it; --force lifts none of them.
//
//   --replace-value    (name) the name field holds something other than one string
//   --write-read-only  the file's mode gives the user no write permission
//   --break-links      the file has more than one hard link
//   --drop-metadata    owner, group or extended attributes cannot be kept
//
// The command line puts them on a command (cli_save_options.h); qvx_CliUseSaveOverrides hands
// those of the command that runs to the host, with the hints that name them, for every save of
// the process (the module's new files among them).
#pragma once

struct qvx_CCliSaveOverrides {
  bool replaceValue = false;
  bool writeReadOnly = false;
  bool breakLinks = false;
  bool dropMetadata = false;
};

void qvx_CliUseSaveOverrides(const qvx_CCliSaveOverrides &overrides);

// The end of the name command's refusal of a name field that holds something else.
extern const char *const qvx_CliReplaceValueHint;
