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
//   qvx_CUtilSaveRules rules = qvx_CliRulesOf(doc);
//   qvx_CliSave(ctx, path, rules, [&](qvx_CUtilStream &out) { out.Write(text, len); });
#pragma once

#include <functional>
#include <string>

#include "cli_context.h"
#include "quorvex_util/util_file_save.h"
#include "quorvex_util/util_stream.h"

// Answers whether the file was replaced (or made).
bool qvx_CliSave(qvx_CCliContext &ctx, const std::string &path, const qvx_CUtilSaveRules &rules,
                 const std::function<void(qvx_CUtilStream &)> &write);
