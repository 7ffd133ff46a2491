/*
 * Binds each flag straight to a field of the caller's overrides, which is filled when the command
 * line is parsed, so that object must live until then.
 */
#include "cli_save_options.h"

void qvx_CliAddSaveOverrides(CLI::App *command, qvx_CCliSaveOverrides &overrides, bool withReplaceValue) {
  // Elsewhere the option is unknown to the command, and replaceValue keeps its earlier value.
  if (withReplaceValue)
    command->add_flag("--replace-value", overrides.replaceValue,
                      "Set the name also where the name field holds something other than one string, replacing it");
  command->add_flag("--write-read-only", overrides.writeReadOnly,
                    "Replace a file whose mode gives you no write permission");
  command->add_flag("--break-links", overrides.breakLinks,
                    "Replace a file that has other names (hard links), which then keep the old content");
  command->add_flag("--drop-metadata", overrides.dropMetadata,
                    "Replace a file whose owner, group or extended attributes the new file cannot keep");
}
