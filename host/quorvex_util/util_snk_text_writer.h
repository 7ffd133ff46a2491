// The snk text writer. Internal to quorvex_util: qvx_CUtilSnkWork is the way in.
//
// The canonical form: one field a line, `name =` and then its values in the order int, float,
// string, chunk, each after one blank; a chunk value is "{", its fields one level (four blanks)
// further in, and "}" on a line of its own at the field's level; an empty chunk is "{}". Ints
// are decimal; floats the shortest text that reads back to the same double (to_chars), with
// ".0" added where it would read as an int, and inf, -inf, nan; strings are quoted, with the
// escapes \" \\ \n \t \r, and \xHH for other control bytes and for bytes that are not part of
// well-formed UTF-8. The compact form puts everything on one line, fields and values separated
// by one blank. Reading either back gives a tree equal to the one written (qvx_CUtilSnkChunk::IsEqual).
//
// What text cannot carry is an error, reported through handler (severity error, located by
// info) with the stream put into its failed state: a field name that is not a name
// ("util/snk/util_snk_text.bad_name"), a string with a zero byte ("util/snk/util_snk_text.zero_byte"),
// chunks nested deeper than qvx_UtilSnkMaxDepth ("util/snk/util_snk_text.too_deep").
#pragma once

#include "quorvex_util/util_msg_handler.h"
#include "quorvex_util/util_snk_chunk.h"
#include "quorvex_util/util_str.h"

class qvx_CUtilStream;

class qvx_CUtilSnkTextWriter {
 public:
  // Writes chunk's fields as a document; false on an error (reported, or reported by the stream
  // when a write fails), the stream then failed.
  static bool Write(qvx_CUtilMsgHandler *handler, const qvx_CUtilStr &info, qvx_CUtilStream *stream, bool compact,
                    const qvx_CUtilSnkChunk *chunk);
};
