// The snk text reader. Internal to quorvex_util: qvx_CUtilSnkWork is the way in.
//
// The syntax (a leading byte order mark is skipped; '\n' ends a line, '\r' is white space):
//   document  = { field }                  the root chunk's fields, up to the end
//   field     = name '=' { value }         values up to the next `name =`, a '}' or the end
//   value     = int | float | string | '{' { field } '}'
//   name      = [A-Za-z_][A-Za-z0-9_]*, not true, false, inf or nan; unique within a chunk
//   int       = -?(0|[1-9][0-9]*) within -2147483648..2147483647, or 0x and 1 to 8 hex
//               digits (the 32 bits of the int: 0xFFFFFFFF is -1), or true (1), false (0)
//   float     = -?([0-9]+\.[0-9]*|\.[0-9]+)([eE][+-]?[0-9]+)? | -?[0-9]+[eE][+-]?[0-9]+
//               | inf | -inf | nan, within the range of a double (an overflow or an underflow
//               to zero is an error)
//   string    = '"' ... '"' on one line: UTF-8, a tab, or the escapes \" \\ \n \t \r \xHH
//               (\x00 is an error; \xHH may make any other byte)
//   comment   = '#' to the end of the line
// A number or a bare word ends at white space, '{', '}', '"', '#' or the end: 12abc is an error.
// Chunks nest at most qvx_UtilSnkMaxDepth deep.
//
// Positions are 1-based; a column counts bytes from the start of its line (after the byte order
// mark on line 1). The first error ends the reading; it is reported through handler with
// severity error, located "SOURCE:LINE:COLUMN", saying what was expected. Idents are
// "util/snk/util_snk_text.<name>": unexpected (a character that cannot stand there),
// expected_name (a value where a field name must come), expected_eq (a name without '='),
// duplicate_name, bad_number, number_range, unterminated_string, bad_escape, zero_char,
// control_char (a raw control character in a string), bad_utf8, unterminated_chunk, too_deep.
//
// The tree is read into a store (qvx_CUtilSnkStore): a few arrays sized from the document, plus
// one string per distinct field name; memory and time are linear in the size of the document.
#pragma once

#include "quorvex_util/util_msg_handler.h"
#include "quorvex_util/util_ptr.h"
#include "quorvex_util/util_snk_chunk.h"
#include "quorvex_util/util_str.h"

class qvx_CUtilSnkTextReader {
 public:
  // The tree of size bytes at data, named source. On an error: null, or with keepPartial the
  // tree read up to the error. Throws std::bad_alloc when memory runs out.
  static qvx_CUtilPtr<qvx_CUtilSnkChunk> Read(qvx_CUtilMsgHandler *handler, const qvx_CUtilStr &source,
                                              const char *data, int size, bool keepPartial);
  // qvx_CUtilSnkWork::SetTextSimd.
  static bool SetSimd(bool on);
};
