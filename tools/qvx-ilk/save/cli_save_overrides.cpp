/*
 * Carries save choices from the command line to the host: one function binds flags to the fields
 * of a struct, and the other, called after parsing, copies them into the process's overrides.
 */
#include "save/cli_save_overrides.h"

#include "quorvex_util/util_file_save.h"

const char *const qvx_CliReplaceValueHint = "Give --replace-value to replace it with the new name.";

// CLI11 keeps a reference to each bound field and fills it while parsing, so overrides must live
// until then.
void qvx_CliAddSaveOverrides(CLI::App *command, qvx_CCliSaveOverrides &overrides, bool withReplaceValue) {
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

void qvx_CliUseSaveOverrides(const qvx_CCliSaveOverrides &overrides) {
  qvx_CUtilSaveOverrides host;
  // replaceValue is not copied: it concerns the name field's content, not the replacing of a file.
  host.writeReadOnly = overrides.writeReadOnly;
  host.breakLinks = overrides.breakLinks;
  host.dropMetadata = overrides.dropMetadata;
  // The hints spell out the flags added above, so a renamed flag must change here too.
  host.writeReadOnlyHint = "Give --write-read-only to replace it anyway.";
  host.breakLinksHint = "Give --break-links to replace it anyway.";
  host.dropMetadataHint = "Give --drop-metadata to replace it without them.";
  qvx_UtilFileSetSaveOverrides(host);
}
