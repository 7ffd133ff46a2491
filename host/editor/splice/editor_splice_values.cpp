#include "editor/prop/editor_prop_splice.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "editor/editor_msg_handler.h"
#include "editor/editor_snk_json.h"
#include "quorvex_util/util_snk_work.h"

namespace {

struct Replacement {
  std::size_t at;
  std::size_t len;
  std::string text;
};

// The byte offset of a 1-based line and column (in bytes, the first line's counted after a
// byte order mark, as the reader counts them), or npos. lineStarts holds each line's offset.
std::size_t OffsetOf(const std::vector<std::size_t> &lineStarts, std::size_t textLen, qvx_CUtilSnkPos pos) {
  if (pos.line < 1 || pos.col < 1 || static_cast<std::size_t>(pos.line) > lineStarts.size()) return std::string::npos;
  const std::size_t offset = lineStarts[static_cast<std::size_t>(pos.line - 1)] + static_cast<std::size_t>(pos.col - 1);
  return offset < textLen ? offset : std::string::npos;
}

// The length of the value's text that starts at at: a string up to its closing quote, any other
// value up to what ends a number or a word. npos for a string that does not close on its line.
std::size_t TokenLen(const std::string &text, std::size_t at) {
  if (text[at] == '"') {
    for (std::size_t i = at + 1; i < text.size(); ++i) {
      if (text[i] == '\\')
        ++i;
      else if (text[i] == '"')
        return i + 1 - at;
      else if (text[i] == '\n')
        break;
    }
    return std::string::npos;
  }
  std::size_t end = at;
  while (end < text.size() && !std::strchr(" \t\r\n{}\"#", text[end])) ++end;
  return end - at;
}

bool SameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

class Splicer {
 public:
  explicit Splicer(const std::string &text) : m_text(text) {
    m_lineStarts.push_back(text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0);
    for (std::size_t i = 0; i < text.size(); ++i)
      if (text[i] == '\n') m_lineStarts.push_back(i + 1);
  }

  bool Walk(const qvx_CUtilSnkChunk *a, const qvx_CUtilSnkChunk *b) {
    if (a->GetFieldCnt() != b->GetFieldCnt()) return false;
    for (int i = 0; i < a->GetFieldCnt(); ++i) {
      const qvx_CUtilSnkField *fa = a->GetFieldAt(i), *fb = b->GetFieldAt(i);
      if (fa->GetName() != fb->GetName() || fa->GetChunkCnt() != fb->GetChunkCnt()) return false;
      for (int k = 0; k < fa->GetChunkCnt(); ++k)
        if (!Walk(fa->GetChunkAt(k), fb->GetChunkAt(k))) return false;
      if (!Field(fa, fb)) return false;
    }
    return true;
  }

  std::vector<Replacement> &Replacements() { return m_replacements; }

 private:
  // The text and extent of a value of fa, located at pos.
  bool Token(qvx_CUtilSnkPos pos, std::size_t &at, std::size_t &len) const {
    at = OffsetOf(m_lineStarts, m_text.size(), pos);
    if (at == std::string::npos) return false;
    len = TokenLen(m_text, at);
    return len != std::string::npos && len > 0;
  }

  bool Replace(qvx_CUtilSnkPos pos, const std::string &with, bool isInt = false, std::int32_t value = 0) {
    std::size_t at, len;
    if (!Token(pos, at, len)) return false;
    const std::string old = m_text.substr(at, len);
    std::string text = with;
    if (isInt && (old == "true" || old == "false") && (value == 0 || value == 1)) text = value ? "true" : "false";
    m_replacements.push_back(Replacement{at, len, text});
    return true;
  }

  static std::string ValsText(const qvx_CUtilSnkField *f) {
    std::string text;
    const auto add = [&text](const std::string &value) { text += (text.empty() ? "" : " ") + value; };
    for (int k = 0; k < f->GetIntCnt(); ++k) add(qvx_EditorSnkIntText(f->GetIntAt(k)));
    for (int k = 0; k < f->GetFloatCnt(); ++k) add(qvx_EditorSnkFloatText(f->GetFloatAt(k)));
    for (int k = 0; k < f->GetStrCnt(); ++k) add(qvx_EditorSnkStrText(qvx_EditorStdOf(f->GetStrAt(k))));
    return text;
  }

  bool Field(const qvx_CUtilSnkField *fa, const qvx_CUtilSnkField *fb) {
    const bool sameCnts = fa->GetIntCnt() == fb->GetIntCnt() && fa->GetFloatCnt() == fb->GetFloatCnt() &&
                          fa->GetStrCnt() == fb->GetStrCnt();
    if (sameCnts) {
      for (int k = 0; k < fa->GetIntCnt(); ++k)
        if (fa->GetIntAt(k) != fb->GetIntAt(k) &&
            !Replace(fa->GetIntPos(k), qvx_EditorSnkIntText(fb->GetIntAt(k)), true, fb->GetIntAt(k)))
          return false;
      for (int k = 0; k < fa->GetFloatCnt(); ++k)
        if (!SameBits(fa->GetFloatAt(k), fb->GetFloatAt(k)) &&
            !Replace(fa->GetFloatPos(k), qvx_EditorSnkFloatText(fb->GetFloatAt(k))))
          return false;
      for (int k = 0; k < fa->GetStrCnt(); ++k)
        if (fa->GetStrAt(k) != fb->GetStrAt(k) &&
            !Replace(fa->GetStrPos(k), qvx_EditorSnkStrText(qvx_EditorStdOf(fb->GetStrAt(k)))))
          return false;
      return true;
    }
    if (fa->GetChunkCnt() > 0) return false;
    // The span of all the old values, which may be mixed in the text.
    std::size_t first = std::string::npos, last = 0;
    const auto extend = [&](qvx_CUtilSnkPos pos) {
      std::size_t at, len;
      if (!Token(pos, at, len)) return false;
      first = std::min(first, at);
      last = std::max(last, at + len);
      return true;
    };
    for (int k = 0; k < fa->GetIntCnt(); ++k)
      if (!extend(fa->GetIntPos(k))) return false;
    for (int k = 0; k < fa->GetFloatCnt(); ++k)
      if (!extend(fa->GetFloatPos(k))) return false;
    for (int k = 0; k < fa->GetStrCnt(); ++k)
      if (!extend(fa->GetStrPos(k))) return false;
    const std::string vals = ValsText(fb);
    if (first != std::string::npos) {
      m_replacements.push_back(Replacement{first, last - first, vals});
      return true;
    }
    // No values before: just after the '=' that follows the field's name.
    const std::size_t name = OffsetOf(m_lineStarts, m_text.size(), fa->GetPos());
    if (name == std::string::npos) return false;
    const std::size_t equals = m_text.find('=', name);
    if (equals == std::string::npos) return false;
    m_replacements.push_back(Replacement{equals + 1, 0, " " + vals});
    return true;
  }

  const std::string &m_text;
  std::vector<std::size_t> m_lineStarts;
  std::vector<Replacement> m_replacements;
};

}  // namespace

bool qvx_EditorSpliceText(const std::string &text, const qvx_CUtilSnkChunk *before, const qvx_CUtilSnkChunk *after,
                          std::string &out) {
  if (!before || !after) return false;
  Splicer splicer(text);
  if (!splicer.Walk(before, after)) return false;
  std::vector<Replacement> &replacements = splicer.Replacements();
  std::sort(replacements.begin(), replacements.end(),
            [](const Replacement &x, const Replacement &y) { return x.at < y.at; });
  std::string spliced;
  std::size_t from = 0;
  for (const Replacement &r : replacements) {
    if (r.at < from) return false;  // overlapping: the positions are not what they seem
    spliced.append(text, from, r.at - from).append(r.text);
    from = r.at + r.len;
  }
  spliced.append(text, from, std::string::npos);

  const qvx_CUtilPtr<qvx_CEditorMsgHandler> quiet(new qvx_CEditorMsgHandler(nullptr));
  int format = -1;
  const qvx_CUtilPtr<qvx_CUtilSnkChunk> reread = qvx_CUtilSnkWork::ReadMem(
      quiet.Get(), "", spliced.data(), static_cast<int>(spliced.size()), false, &format);
  if (!reread || !quiet->GetRecords().empty() || format != qvx_UtilSnkFormatText || !reread->IsEqual(after))
    return false;
  out.swap(spliced);
  return true;
}
