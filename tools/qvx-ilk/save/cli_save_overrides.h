// The save overrides of qvx-ilk's commands that write files: each lifts exactly one refusal of
// a save, and that refusal's message names it; --force lifts none of them.
//
//   --replace-value    (name) the name field holds something other than one string
//   --write-read-only  the file's mode gives the user no write permission
//   --break-links      the file has more than one hard link
//   --drop-metadata    owner, group or extended attributes cannot be kept
//
// qvx_CliAddSaveOverrides puts them on a command; qvx_CliUseSaveOverrides hands those of the
// command that runs to the host, with the hints that name them, for every save of the process
// (the module's new files among them).
#pragma once

#include <CLI/CLI.hpp>

struct qvx_CCliSaveOverrides {
  bool replaceValue = false;
  bool writeReadOnly = false;
  bool breakLinks = false;
  bool dropMetadata = false;
};

// withReplaceValue: the command sets a name (only name has --replace-value).
void qvx_CliAddSaveOverrides(CLI::App *command, qvx_CCliSaveOverrides &overrides, bool withReplaceValue);
void qvx_CliUseSaveOverrides(const qvx_CCliSaveOverrides &overrides);

// The end of the name command's refusal of a name field that holds something else.
extern const char *const qvx_CliReplaceValueHint;
