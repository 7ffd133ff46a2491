// A snk text document seen as text, for the edits that change it in place so that its comments
// and layout survive (a property's values, editor_splice_values.h; a kind's name,
// editor_splice_name.h): where a value, a field's '=' and a chunk end in the text, the text of
// values and fields as the host's writer writes them, and the edits applied.
//
// The offsets work on a document that read without errors, from the positions its tree gives
// (a value's or a field's, a chunk's opening brace); they skip strings, escapes and comments as
// the reader does. Each answers qvx_EditorNoOffset when the text is not what the position says,
// so a tree read from other bytes is never trusted. The text is not copied: it must outlive the
// object.
//
//   qvx_CEditorSnkText text(bytes, size);
//   std::size_t at = text.OffsetOf(field->GetStrPos(0));          // the string's '"'
//   qvx_CEditorTextEdit edit{at, text.ValueEnd(at), "\"new\""};
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "quorvex_util/util_msg_handler.h"
#include "quorvex_util/util_snk_chunk.h"

constexpr std::size_t qvx_EditorNoOffset = static_cast<std::size_t>(-1);

// The bytes [start, end) of a text become text.
struct qvx_CEditorTextEdit {
  std::size_t start;
  std::size_t end;
  std::string text;
};

class qvx_CEditorSnkText {
 public:
  qvx_CEditorSnkText(const char *data, std::size_t size);

  const char *GetData() const { return m_data; }
  std::size_t GetSize() const { return m_size; }

  // The offset of a 1-based line and column (bytes; on line 1 counted after a byte order
  // mark, as the reader counts them). Lookups in the document's order cost a pass over the
  // text in all, not one each.
  std::size_t OffsetOf(qvx_CUtilSnkPos pos) const;
  // Just past the value that starts at offset: a string, a chunk or a word (number, true, ...).
  std::size_t ValueEnd(std::size_t offset) const;
  // Just past the '=' of the field whose name starts at offset.
  std::size_t FieldEqEnd(std::size_t offset) const;
  // The offset of the '}' that closes the chunk whose '{' is at offset.
  std::size_t ChunkClose(std::size_t offset) const;
  // The line break the document uses: "\r\n" when its first line ends so, else "\n".
  std::string LineBreak() const;

  // The text with edits made; false, and out left alone, when two of them overlap or one
  // lies outside the text (positions that are not what they seem).
  bool Apply(std::vector<qvx_CEditorTextEdit> edits, std::string &out) const;

 private:
  std::size_t LineEnd(std::size_t offset) const;
  std::size_t StrEnd(std::size_t offset) const;
  std::size_t SkipBlank(std::size_t offset) const;

  const char *m_data;
  std::size_t m_size;
  // The last line found and where it starts, where the next lookup starts when it lies later.
  mutable std::int32_t m_lastLine;
  mutable std::size_t m_lastLineStart;
};

// chunk's fields on one line, as the host's text writer writes them (strings escaped so that
// they read back the same). False, reported to handler located by info, when text cannot carry
// them (a zero byte in a string, a field name that is not a name).
bool qvx_EditorFieldsText(qvx_CUtilMsgHandler *handler, const qvx_CUtilStr &info, qvx_CUtilSnkChunk *chunk,
                          std::string &out);
// field's values as the writer writes them after "name = ": ints, floats, then strings, one
// space between; chunk values are left out. False, quietly, when text cannot carry them.
bool qvx_EditorValuesText(const qvx_CUtilSnkField *field, std::string &out);
