// qvx_CliSave: the one way qvx-ilk saves a file, for its commands and its server alike: write
// fills a stream that goes, piece by piece, to the host's safe save (qvx_CUtilDestFile with
// rules, util_file_save.h): nothing is held in memory beyond the save's buffer, the old file
// stays as it was on any failure, and every failure is reported located by the file.
//
// rules carries what the caller read (its identity and lock: a server passes the identity it
// handed out with an earlier read) and the overrides (by default the process's, set from the
// command line by qvx_CliUseSaveOverrides). Memory that runs out while writing throws
// std::bad_alloc after the save has been given up.
//
// It answers what became of the save, told from the first of the host's reports that names a
// refusal, so that each face says it its own way (an exit status, an HTTP status) without
// reading reports; a failure that the handler did not keep (a handler that only counts) is
// Failed.
//
//   qvx_CUtilSaveRules rules = qvx_CliRulesOf(doc);
//   if (qvx_CliSave(ctx, path, rules, [&](qvx_CUtilStream &out) { out.Write(text, len); }) != qvx_ECliSaved::Saved) ...
#pragma once

#include <functional>
#include <string>

#include "cli_context.h"
#include "quorvex_util/util_file_save.h"
#include "quorvex_util/util_stream.h"

enum class qvx_ECliSaved {
  Saved,     // replaced, or made
  Changed,   // the file is no longer the one that was read
  Locked,    // another save holds the file's lock
  Exists,    // a new file's path was taken meanwhile
  TooLarge,  // past the host's size limit
  LeadsOut,  // the path leads out of the project root through a link
  Kept,      // a file the save keeps its hands off: read-only, hard links, metadata it would lose, not a regular file
  Failed,    // the system failed (writing, syncing, moving)
};

qvx_ECliSaved qvx_CliSave(qvx_CCliContext &ctx, const std::string &path, const qvx_CUtilSaveRules &rules,
                          const std::function<void(qvx_CUtilStream &)> &write);
