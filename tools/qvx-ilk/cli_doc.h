// Snk documents as the commands read and write them.
//
// qvx_CliReadDoc reads the document at path, in either format, keeping its bytes, its tree and
// the format it was in. It answers false when the file cannot be read or its reading reported
// an error; the reasons are reported, located in the document, and no tree is kept, since a
// tree read in part would lose the rest if it were written back.
//
// qvx_CliFormatDoc answers a tree written in a format as bytes. qvx_CliWriteFile writes bytes
// to path atomically: on any failure (reported, with the path and the system's reason) the old
// file stays as it was; without replaceExisting an existing file is refused.
#pragma once

#include <string>

#include "cli_context.h"
#include "quorvex_util/util_ptr.h"
#include "quorvex_util/util_snk_chunk.h"

struct qvx_CCliDoc {
  std::string bytes;
  qvx_CUtilPtr<qvx_CUtilSnkChunk> chunk;
  int format = 0;
};

bool qvx_CliReadDoc(qvx_CCliContext &ctx, const std::string &path, qvx_CCliDoc &doc);
bool qvx_CliFormatDoc(qvx_CCliContext &ctx, qvx_CUtilSnkChunk *chunk, int format, std::string &bytes);
bool qvx_CliWriteFile(qvx_CCliContext &ctx, const std::string &path, const std::string &bytes, bool replaceExisting);
