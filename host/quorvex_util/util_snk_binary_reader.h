// The snk binary reader (the format: util_snk_binary_format.h). Internal to quorvex_util:
// qvx_CUtilSnkWork is the way in.
//
// Every count and length is checked against what is left of the input before anything is made
// for it, so that garbage costs no more memory than a valid document of its size. The tree is
// read into a store (qvx_CUtilSnkStore), as text is. The first
// error ends the reading; it is reported through handler with severity error, located by the
// source, its text naming what was expected and the byte offset. Idents are
// "util/snk/util_snk_binary.<name>": truncated (the input ends, or a count or length runs past
// its end), bad_signature, bad_version, bad_data (a varint too long or too large, unknown kind
// bits, a kind with no values, a name number never given), bad_name, duplicate_name, too_deep,
// trailing_data.
#pragma once

#include "quorvex_util/util_msg_handler.h"
#include "quorvex_util/util_ptr.h"
#include "quorvex_util/util_snk_chunk.h"
#include "quorvex_util/util_str.h"

class qvx_CUtilSnkBinaryReader {
 public:
  // The tree of size bytes at data, named source. On an error: null, or with keepPartial the
  // tree read up to the error. Throws std::bad_alloc when memory runs out.
  static qvx_CUtilPtr<qvx_CUtilSnkChunk> Read(qvx_CUtilMsgHandler *handler, const qvx_CUtilStr &source,
                                              const char *data, int size, bool keepPartial);
};
