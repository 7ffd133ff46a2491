/*
 * Copies value lists into a field that owns them, gives out pointers to a field's values where
 * they lie, and makes tree objects for the length of a visit. ValsOf and TextAt read either from
 * the store behind a field or from what the field itself holds. FieldToVisit pairs with
 * ForgetField, and ChunkToVisit with ForgetChunk: the first notes whether the slot was empty, and
 * the second empties it again if no other reference has been taken.
 */
#include "quorvex_util/util_snk_make.h"

#include <cstring>

#include "quorvex_util/util_snk_store.h"

namespace {

template <class T>
void CopyInto(T *to, const T *from, int cnt) {
  // An empty list may come with a null pointer, which memcpy must not be given even for zero
  // bytes.
  if (cnt > 0) std::memcpy(to, from, sizeof(T) * static_cast<std::size_t>(cnt));
}

}  // namespace

qvx_CUtilPtr<qvx_CUtilSnkField> qvx_CUtilSnkMake::NewField(const qvx_CUtilStr &name, const qvx_CUtilStr &source,
                                                           qvx_CUtilSnkPos pos, const Vals &vals) {
  using Field = qvx_CUtilSnkField;
  qvx_CUtilPtr<Field> field(new Field(name, source, pos));
  const std::int32_t caps[Field::kKindCnt] = {vals.intCnt, vals.floatCnt, vals.strCnt, vals.chunkCnt};
  // A position list gets room only when it has elements: three ints with positions and two strings
  // without set the kInts bit alone. The copies below test the same mask, so none writes to a part
  // that was not asked for.
  const unsigned posMask = (vals.intPos && vals.intCnt ? 1u << Field::kInts : 0u) |
                           (vals.floatPos && vals.floatCnt ? 1u << Field::kFloats : 0u) |
                           (vals.strPos && vals.strCnt ? 1u << Field::kStrs : 0u);
  field->m_strs.SetAllocCnt(vals.strCnt);
  field->Relayout(caps, posMask);
  CopyInto(field->ListOf<std::int32_t>(Field::kPartInts), vals.ints, vals.intCnt);
  CopyInto(field->ListOf<double>(Field::kPartFloats), vals.floats, vals.floatCnt);
  if (posMask & (1u << Field::kInts)) CopyInto(field->ListOf<qvx_CUtilSnkPos>(Field::kPartIntPos), vals.intPos, vals.intCnt);
  if (posMask & (1u << Field::kFloats))
    CopyInto(field->ListOf<qvx_CUtilSnkPos>(Field::kPartFloatPos), vals.floatPos, vals.floatCnt);
  if (posMask & (1u << Field::kStrs)) CopyInto(field->ListOf<qvx_CUtilSnkPos>(Field::kPartStrPos), vals.strPos, vals.strCnt);
  field->m_cnt[Field::kInts] = vals.intCnt;
  field->m_cnt[Field::kFloats] = vals.floatCnt;
  for (int i = 0; i < vals.strCnt; ++i) field->m_strs.InsertBack(vals.strs[i]);
  qvx_CUtilSnkChunk **chunks = field->ListOf<qvx_CUtilSnkChunk *>(Field::kPartChunks);
  for (int i = 0; i < vals.chunkCnt; ++i) {
    chunks[i] = vals.chunks[i];
    chunks[i]->RefAdd();
    // The count rises with each reference taken, so that it covers no slot that is still unfilled.
    field->m_cnt[Field::kChunks] = i + 1;
  }
  return field;
}

void qvx_CUtilSnkMake::AppendField(qvx_CUtilSnkChunk *chunk, qvx_CUtilSnkField *field) {
  // Push can throw, so the reference is taken only after it; a failed append leaves the field's
  // count as it was.
  chunk->m_fields.Push(field);
  field->RefAdd();
}

qvx_CUtilSnkMake::Vals qvx_CUtilSnkMake::ValsOf(const qvx_CUtilSnkField *field) {
  using Field = qvx_CUtilSnkField;
  const qvx_CUtilArray<qvx_CUtilStr> &strs = field->GetStrArray();
  Vals vals;
  vals.intCnt = field->GetIntCnt();
  vals.floatCnt = field->GetFloatCnt();
  vals.strs = strs.GetData();
  vals.strCnt = strs.GetCnt();
  if (const qvx_CUtilSnkStore *store = field->m_store) {
    const qvx_CUtilSnkStore::FieldRec &rec = store->GetField(field->m_rec);
    // These pointers lead into the store's own arrays and hold only while the store lives. With
    // first[kInts] at 40, the ints start at m_ints.data + 40, and the same 40 serves m_intPos,
    // which runs parallel.
    vals.ints = store->m_ints.data + rec.first[Field::kInts];
    vals.floats = store->m_floats.data + rec.first[Field::kFloats];
    if (store->HasPos()) {
      vals.intPos = store->m_intPos.data + rec.first[Field::kInts];
      vals.floatPos = store->m_floatPos.data + rec.first[Field::kFloats];
      vals.strPos = store->m_strPos.data + rec.first[Field::kStrs];
    }
    return vals;
  }
  const unsigned mask = field->m_posMask;
  vals.ints = field->ListOf<std::int32_t>(Field::kPartInts);
  vals.floats = field->ListOf<double>(Field::kPartFloats);
  vals.intPos = (mask & (1u << Field::kInts)) ? field->ListOf<qvx_CUtilSnkPos>(Field::kPartIntPos) : nullptr;
  vals.floatPos = (mask & (1u << Field::kFloats)) ? field->ListOf<qvx_CUtilSnkPos>(Field::kPartFloatPos) : nullptr;
  vals.strPos = (mask & (1u << Field::kStrs)) ? field->ListOf<qvx_CUtilSnkPos>(Field::kPartStrPos) : nullptr;
  return vals;
}

qvx_CUtilSnkMake::Text qvx_CUtilSnkMake::TextAt(const qvx_CUtilSnkField *field, int index) noexcept {
  if (!field->m_strsMade) {
    const qvx_CUtilSnkStore *store = field->m_store;
    // With first[kStrs] at 7, index 2 reads m_texts.data[9]; the index is not checked here.
    const qvx_CUtilSnkStore::Text &text =
        store->m_texts.data[store->GetField(field->m_rec).first[qvx_CUtilSnkField::kStrs] + index];
    return Text{store->m_bytes.data + text.offset, text.len};
  }
  const qvx_CUtilStr &str = field->m_strs.GetData()[index];
  return Text{str.GetStr(), str.GetLen()};
}

// The flag is worked out before GetFieldAt, because that call fills the slot and so hides whether
// it was empty.
qvx_CUtilSnkField *qvx_CUtilSnkMake::FieldToVisit(const qvx_CUtilSnkChunk *chunk, int index, bool *fresh) {
  *fresh = chunk->m_store && index >= 0 && index < chunk->m_fields.cnt && !chunk->m_fields.data[index];
  return chunk->GetFieldAt(index);
}

void qvx_CUtilSnkMake::ForgetField(const qvx_CUtilSnkChunk *chunk, int index) noexcept {
  qvx_CUtilSnkField *&slot = chunk->m_fields.data[index];
  // Only the chunk holds it: nobody can tell that it goes, and it is made again when reached.
  if (!slot || slot->GetRefCnt() != 1 || !slot->m_store) return;
  qvx_CUtilSnkField *const field = slot;
  // The slot is emptied before the release, so that the chunk is not left pointing at a field that
  // is gone.
  slot = nullptr;
  field->RefRelease();
}

qvx_CUtilSnkChunk *qvx_CUtilSnkMake::ChunkToVisit(const qvx_CUtilSnkField *field, int index, bool *fresh) {
  *fresh = field->m_store && (field->m_viewChunks.cnt == 0 || (index >= 0 && index < field->m_viewChunks.cnt &&
                                                                !field->m_viewChunks.data[index]));
  return field->GetChunkAt(index);
}

void qvx_CUtilSnkMake::ForgetChunk(const qvx_CUtilSnkField *field, int index) noexcept {
  if (!field->m_store || index >= field->m_viewChunks.cnt) return;
  qvx_CUtilSnkChunk *&slot = field->m_viewChunks.data[index];
  // A count above 1 means that someone besides this field holds the chunk, so it stays in its
  // slot.
  if (!slot || slot->GetRefCnt() != 1) return;
  qvx_CUtilSnkChunk *const chunk = slot;
  slot = nullptr;
  chunk->RefRelease();
}
