/*
 * Compares the tree read from a text with a changed copy, turns the differences into text edits,
 * and accepts the result only if it reads back equal to the changed tree. Splicer walks both trees
 * in step, taking positions from the old one and values from the new. Its edits all refer to the
 * original text, so they are collected during the walk and applied together afterwards. A failure
 * at any step ends the whole splice, and the output is filled only after the final check.
 */
#include "editor/splice/editor_splice_values.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "editor/editor_msg_handler.h"
#include "editor/splice/editor_splice_text.h"
#include "quorvex_util/util_snk_work.h"

namespace {

// Compares bytes rather than using ==, so a change from 0.0 to -0.0 is written, and a NaN with
// unchanged bits is left alone.
bool SameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// One value as the writer writes it: a field of its own with just that value.
template <class Add>
bool OneValueText(Add add, std::string &out) {
  const qvx_CUtilPtr<qvx_CUtilSnkChunk> holder(new qvx_CUtilSnkChunk);
  qvx_CUtilSnkField *field = holder->ObtainField("v");
  add(field);
  return qvx_EditorValuesText(field, out);
}

class Splicer {
 public:
  explicit Splicer(const std::string &text) : m_text(text.data(), text.size()) {}

  // A false result can leave edits from earlier fields in m_edits, so they must not be applied
  // then. Nested chunks are walked before the field's own values, so edits need not be in text
  // order; Apply sorts them.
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

  const qvx_CEditorSnkText &Text() const { return m_text; }
  const std::vector<qvx_CEditorTextEdit> &Edits() const { return m_edits; }

 private:
  // The extent of the value located at pos.
  bool Token(qvx_CUtilSnkPos pos, std::size_t &start, std::size_t &end) const {
    start = m_text.OffsetOf(pos);
    if (start == qvx_EditorNoOffset) return false;
    end = m_text.ValueEnd(start);
    return end != qvx_EditorNoOffset;
  }

  bool Replace(qvx_CUtilSnkPos pos, const std::string &with) {
    std::size_t start, end;
    if (!Token(pos, start, end)) return false;
    m_edits.push_back(qvx_CEditorTextEdit{start, end, with});
    return true;
  }

  bool ReplaceInt(qvx_CUtilSnkPos pos, std::int32_t value) {
    std::size_t start, end;
    if (!Token(pos, start, end)) return false;
    const std::string old(m_text.GetData() + start, end - start);
    std::string text;
    // The tree holds only the number, so the old text shows whether it was a word: "true" set to 0
    // becomes "false", but set to 5 it becomes the writer's number.
    if ((old == "true" || old == "false") && (value == 0 || value == 1))
      text = value ? "true" : "false";
    else if (!OneValueText([value](qvx_CUtilSnkField *f) { f->AddInt(value); }, text))
      return false;
    m_edits.push_back(qvx_CEditorTextEdit{start, end, text});
    return true;
  }

  bool Field(const qvx_CUtilSnkField *fa, const qvx_CUtilSnkField *fb) {
    const bool sameCnts = fa->GetIntCnt() == fb->GetIntCnt() && fa->GetFloatCnt() == fb->GetFloatCnt() &&
                          fa->GetStrCnt() == fb->GetStrCnt();
    // Equal counts pair the values by kind and index, so each edit covers one value and the text
    // between values stays.
    if (sameCnts) {
      std::string text;
      for (int k = 0; k < fa->GetIntCnt(); ++k)
        if (fa->GetIntAt(k) != fb->GetIntAt(k) && !ReplaceInt(fa->GetIntPos(k), fb->GetIntAt(k))) return false;
      for (int k = 0; k < fa->GetFloatCnt(); ++k) {
        if (SameBits(fa->GetFloatAt(k), fb->GetFloatAt(k))) continue;
        const double value = fb->GetFloatAt(k);
        if (!OneValueText([value](qvx_CUtilSnkField *f) { f->AddFloat(value); }, text) ||
            !Replace(fa->GetFloatPos(k), text))
          return false;
      }
      for (int k = 0; k < fa->GetStrCnt(); ++k) {
        if (fa->GetStrAt(k) == fb->GetStrAt(k)) continue;
        const qvx_CUtilStr value = fb->GetStrAt(k);
        if (!OneValueText([&value](qvx_CUtilSnkField *f) { f->AddStr(value); }, text) ||
            !Replace(fa->GetStrPos(k), text))
          return false;
      }
      return true;
    }
    // The span below could run across a chunk's text and wipe it out, so a field with chunks is
    // refused.
    if (fa->GetChunkCnt() > 0) return false;
    // The span of all the old values, which may be mixed in the text.
    std::size_t first = qvx_EditorNoOffset, last = 0;
    // Values are visited by kind, not by place, hence the min and max. For a = 1 "x" 2 at offset
    // 0, the ints give [4,11) and the string at [6,9) changes nothing.
    const auto extend = [&](qvx_CUtilSnkPos pos) {
      std::size_t start, end;
      if (!Token(pos, start, end)) return false;
      first = std::min(first, start);
      last = std::max(last, end);
      return true;
    };
    for (int k = 0; k < fa->GetIntCnt(); ++k)
      if (!extend(fa->GetIntPos(k))) return false;
    for (int k = 0; k < fa->GetFloatCnt(); ++k)
      if (!extend(fa->GetFloatPos(k))) return false;
    for (int k = 0; k < fa->GetStrCnt(); ++k)
      if (!extend(fa->GetStrPos(k))) return false;
    std::string vals;
    if (!qvx_EditorValuesText(fb, vals)) return false;
    // If the new field has no values, vals is empty and this edit deletes the old span.
    if (first != qvx_EditorNoOffset) {
      m_edits.push_back(qvx_CEditorTextEdit{first, last, vals});
      return true;
    }
    // No values before: just after the field's '='.
    const std::size_t equals = m_text.FieldEqEnd(m_text.OffsetOf(fa->GetPos()));
    if (equals == qvx_EditorNoOffset) return false;
    m_edits.push_back(qvx_CEditorTextEdit{equals, equals, " " + vals});
    return true;
  }

  qvx_CEditorSnkText m_text;
  std::vector<qvx_CEditorTextEdit> m_edits;
};

}  // namespace

bool qvx_EditorSpliceValues(const std::string &text, const qvx_CUtilSnkChunk *before, const qvx_CUtilSnkChunk *after,
                            std::string &out) {
  if (!before || !after) return false;
  Splicer splicer(text);
  if (!splicer.Walk(before, after)) return false;
  std::string spliced;
  if (!splicer.Text().Apply(splicer.Edits(), spliced)) return false;

  const qvx_CUtilPtr<qvx_CEditorMsgHandler> quiet(new qvx_CEditorMsgHandler(nullptr));
  int format = -1;
  const qvx_CUtilPtr<qvx_CUtilSnkChunk> reread = qvx_CUtilSnkWork::ReadMem(
      quiet.Get(), "", spliced.data(), static_cast<int>(spliced.size()), false, &format);
  // Catches positions that did not fit the text and values that do not survive writing and
  // reading.
  if (!reread || !quiet->GetRecords().empty() || format != qvx_UtilSnkFormatText || !reread->IsEqual(after))
    return false;
  out.swap(spliced);
  return true;
}
