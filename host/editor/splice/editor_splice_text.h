// Editing a text document in place, so that its comments and layout survive: where a value, a
// field's '=' and a chunk end in the text, and the text of a few fields as the host's writer
// writes them.
//
// The offsets work on a document that read without errors, from the positions its tree gives
// (a value's or a field's, a chunk's opening brace); they skip strings, escapes and comments as
// the reader does. Each answers npos when the text is not what the position says.
#pragma once

#include <cstddef>
#include <string>

#include "cli_context.h"
#include "quorvex_util/util_snk_chunk.h"

constexpr std::size_t qvx_CliNoOffset = static_cast<std::size_t>(-1);

struct qvx_CCliText {
  const char *data;
  std::size_t size;
};

// The offset of a 1-based line and column (bytes; on line 1 counted after a byte order mark).
std::size_t qvx_CliOffsetOf(qvx_CCliText text, qvx_CUtilSnkPos pos);
// Just past the value that starts at offset: a string, a chunk or a word (number, true, ...).
std::size_t qvx_CliValueEnd(qvx_CCliText text, std::size_t offset);
// Just past the '=' of the field whose name starts at offset.
std::size_t qvx_CliFieldEqEnd(qvx_CCliText text, std::size_t offset);
// The offset of the '}' that closes the chunk whose '{' is at offset.
std::size_t qvx_CliChunkClose(qvx_CCliText text, std::size_t offset);
// The line break the document uses: "\r\n" when its first line ends so, else "\n".
std::string qvx_CliLineBreak(qvx_CCliText text);

// chunk's fields on one line, as the host's text writer writes them (strings escaped so that
// they read back the same). False, reported located by info, when text cannot carry them (a
// zero byte in a string, a field name that is not a name).
bool qvx_CliFieldsText(qvx_CCliContext &ctx, const std::string &info, qvx_CUtilSnkChunk *chunk, std::string &out);
