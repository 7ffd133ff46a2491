// The save overrides (save/cli_save_overrides.h) as options of a command that writes files.
#pragma once

#include <CLI/CLI.hpp>

#include "save/cli_save_overrides.h"

// withReplaceValue: the command sets a name (only name has --replace-value).
void qvx_CliAddSaveOverrides(CLI::App *command, qvx_CCliSaveOverrides &overrides, bool withReplaceValue);
