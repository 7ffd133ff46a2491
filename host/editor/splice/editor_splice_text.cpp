#include "cli_splice.h"

#include "quorvex_util/util_mem_stream.h"
#include "quorvex_util/util_snk_work.h"

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Past the string whose opening quote is at offset, or npos.
std::size_t StrEnd(qvx_CCliText text, std::size_t offset) {
  for (std::size_t i = offset + 1; i < text.size; ++i) {
    if (text.data[i] == '\\')
      ++i;
    else if (text.data[i] == '"')
      return i + 1;
    else if (text.data[i] == '\n')
      break;
  }
  return qvx_CliNoOffset;
}

std::size_t LineEnd(qvx_CCliText text, std::size_t offset) {
  while (offset < text.size && text.data[offset] != '\n') ++offset;
  return offset;
}

// Past blanks and comments.
std::size_t SkipBlank(qvx_CCliText text, std::size_t offset) {
  while (offset < text.size) {
    if (IsBlank(text.data[offset]))
      ++offset;
    else if (text.data[offset] == '#')
      offset = LineEnd(text, offset);
    else
      break;
  }
  return offset;
}

}  // namespace

std::size_t qvx_CliOffsetOf(qvx_CCliText text, qvx_CUtilSnkPos pos) {
  if (pos.line < 1 || pos.col < 1) return qvx_CliNoOffset;
  std::size_t lineStart = text.size >= 3 && std::string(text.data, 3) == "\xEF\xBB\xBF" ? 3 : 0;
  for (std::int32_t line = 1; line < pos.line; ++line) {
    lineStart = LineEnd(text, lineStart);
    if (lineStart == text.size) return qvx_CliNoOffset;
    ++lineStart;
  }
  const std::size_t offset = lineStart + static_cast<std::size_t>(pos.col - 1);
  return offset < text.size ? offset : qvx_CliNoOffset;
}

std::size_t qvx_CliValueEnd(qvx_CCliText text, std::size_t offset) {
  if (offset >= text.size) return qvx_CliNoOffset;
  if (text.data[offset] == '"') return StrEnd(text, offset);
  if (text.data[offset] == '{') {
    const std::size_t close = qvx_CliChunkClose(text, offset);
    return close == qvx_CliNoOffset ? close : close + 1;
  }
  std::size_t end = offset;
  while (end < text.size) {
    const char c = text.data[end];
    if (IsBlank(c) || c == '{' || c == '}' || c == '"' || c == '#') break;
    ++end;
  }
  return end > offset ? end : qvx_CliNoOffset;
}

std::size_t qvx_CliFieldEqEnd(qvx_CCliText text, std::size_t offset) {
  std::size_t at = offset;
  while (at < text.size && !IsBlank(text.data[at]) && text.data[at] != '=' && text.data[at] != '#') ++at;
  if (at == offset) return qvx_CliNoOffset;
  at = SkipBlank(text, at);
  return at < text.size && text.data[at] == '=' ? at + 1 : qvx_CliNoOffset;
}

std::size_t qvx_CliChunkClose(qvx_CCliText text, std::size_t offset) {
  if (offset >= text.size || text.data[offset] != '{') return qvx_CliNoOffset;
  int depth = 0;
  for (std::size_t i = offset; i < text.size;) {
    const char c = text.data[i];
    if (c == '"') {
      i = StrEnd(text, i);
      if (i == qvx_CliNoOffset) return i;
      continue;
    }
    if (c == '#') {
      i = LineEnd(text, i);
      continue;
    }
    if (c == '{') ++depth;
    if (c == '}' && --depth == 0) return i;
    ++i;
  }
  return qvx_CliNoOffset;
}

std::string qvx_CliLineBreak(qvx_CCliText text) {
  const std::size_t end = LineEnd(text, 0);
  return end > 0 && end < text.size && text.data[end - 1] == '\r' ? "\r\n" : "\n";
}

bool qvx_CliFieldsText(qvx_CCliContext &ctx, const std::string &info, qvx_CUtilSnkChunk *chunk, std::string &out) {
  const qvx_CUtilPtr<qvx_CUtilMemStream> mem(new qvx_CUtilMemStream(ctx.handler, qvx_CliStrOf(info)));
  if (!qvx_CUtilSnkWork::WriteStream(ctx.handler, qvx_CliStrOf(info), mem.Get(), true, qvx_UtilSnkFormatText, chunk))
    return false;
  out.assign(mem->GetData() ? mem->GetData() : "", static_cast<std::size_t>(mem->GetSize()));
  // The compact form ends the document with a line break; the caller places its own.
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  return true;
}
