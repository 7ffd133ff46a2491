// The snk binary writer (the format: util_snk_binary_format.h). Internal to quorvex_util:
// qvx_CUtilSnkWork is the way in.
//
// Every bit of every value is kept, so a tree read back is equal to the one written (and its
// floats are bit for bit the same). What the format cannot carry is an error, reported through
// handler (severity error, located by info) with the stream put into its failed state: a field
// name that is not a name ("util/snk/util_snk_binary.bad_name"), chunks nested deeper than
// qvx_UtilSnkMaxDepth ("util/snk/util_snk_binary.too_deep").
#pragma once

#include "quorvex_util/util_msg_handler.h"
#include "quorvex_util/util_snk_chunk.h"
#include "quorvex_util/util_str.h"

class qvx_CUtilStream;

class qvx_CUtilSnkBinaryWriter {
 public:
  // Writes chunk as a document; false on an error (reported, or reported by the stream when a
  // write fails), the stream then failed.
  static bool Write(qvx_CUtilMsgHandler *handler, const qvx_CUtilStr &info, qvx_CUtilStream *stream,
                    const qvx_CUtilSnkChunk *chunk);
};
