/*
 * Copies the command's save overrides into the host's process-wide settings, pairing each with the
 * hint that names its option. replaceValue is not handed on, since it concerns the name field, not
 * the file.
 */
#include "save/cli_save_overrides.h"

#include "quorvex_util/util_file_save.h"

const char *const qvx_CliReplaceValueHint = "Give --replace-value to replace it with the new name.";

void qvx_CliUseSaveOverrides(const qvx_CCliSaveOverrides &overrides) {
  qvx_CUtilSaveOverrides host;
  host.writeReadOnly = overrides.writeReadOnly;
  host.breakLinks = overrides.breakLinks;
  host.dropMetadata = overrides.dropMetadata;
  host.writeReadOnlyHint = "Give --write-read-only to replace it anyway.";
  host.breakLinksHint = "Give --break-links to replace it anyway.";
  host.dropMetadataHint = "Give --drop-metadata to replace it without them.";
  qvx_UtilFileSetSaveOverrides(host);
}
