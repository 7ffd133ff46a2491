// check --json: every report that the handler kept, in the order they were made, as one JSON
// array on the standard output; an exact repeat of an earlier report is left out, as the text
// form leaves it out. It is printed while the session still holds the configuration's tree,
// after the session's load and check have run (or thrown), so that a fatal report is in it too. Each report is an object
//   {"file": "cfg.snk", "line": 7, "column": 13, "severity": "error",
//    "ident": "util/snk/util_snk_extract.missing_key", "key": "root/param/child_array/param/node_param",
//    "message": "The required key \"node_param\" is missing: expected a chunk."}
// file, line and column come from the report's location ("FILE:LINE:COLUMN", or "FILE"), null
// where it has none. key is the configuration's key that the report is about (qvx_CCliCfgKeys),
// null when it is not located at one: the key at the report's place, or for a missing key the
// key that is missing, under the chunk that lacks it. A binary configuration's reports have a
// null key: every chunk and value of a binary document is located by the file's name alone, so a
// report does not tell which of them it is about.
#pragma once

#include <string>

#include "cli_msg_handler.h"
#include "quorvex_util/util_snk_chunk.h"

// cfg: the configuration's tree as the session read it (null when it did not read); cfgPath: the
// path that the reports locate it by.
void qvx_CliPrintReportsJson(const qvx_CUtilSnkChunk *cfg, const std::string &cfgPath,
                             const qvx_CCliMsgHandler &handler);

// The number of reports of at least that severity that the array holds.
int qvx_CliDistinctReportCnt(const qvx_CCliMsgHandler &handler, int minSeverity);
