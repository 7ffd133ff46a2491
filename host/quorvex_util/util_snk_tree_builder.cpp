#include "quorvex_util/util_snk_tree_builder.h"

#include <cstring>

#include "quorvex_util/util_snk_make.h"

namespace {

// The elements of a scratch stack from start on (null for a list that has never held any).
template <class T>
const T *From(const T *data, int start) {
  return data ? data + start : nullptr;
}

}  // namespace

qvx_CUtilSnkTreeBuilder::qvx_CUtilSnkTreeBuilder(const qvx_CUtilStr &source, bool withPos) noexcept
    : m_source(source), m_withPos(withPos), m_serialCnt(0) {}

qvx_CUtilSnkTreeBuilder::~qvx_CUtilSnkTreeBuilder() { DropChunks(0); }

void qvx_CUtilSnkTreeBuilder::DropChunks(int from) noexcept {
  const int cnt = m_chunks.cnt;
  m_chunks.cnt = from;
  for (int i = from; i < cnt; ++i) m_chunks.data[i]->RefRelease();
}

void qvx_CUtilSnkTreeBuilder::OpenChunk(qvx_CUtilSnkPos pos) {
  QVX_ASSERT(m_frames.cnt == 0 || HasOpenField());
  if (m_frameNames.GetCnt() <= m_frames.cnt) m_frameNames.InsertBack(qvx_CUtilStr());
  Frame frame;
  std::memset(&frame, 0, sizeof frame);
  frame.fieldStart = m_fields.GetCnt();
  frame.serial = ++m_serialCnt;
  frame.pos = pos;
  frame.isFieldOpen = false;
  frame.nameEntry = -1;
  m_frames.Push(frame);
}

bool qvx_CUtilSnkTreeBuilder::FindDuplicate(const Frame &frame, int entry, const char *name, int len,
                                            qvx_CUtilSnkPos *firstPos) const {
  // A stored name is in the chunk exactly when it carries the chunk's mark; only then, or for a
  // name the table could not store, are the chunk's fields looked through.
  if (entry >= 0 && m_strings.GetMark(entry) != frame.serial) return false;
  const DoneField *fields = m_fields.GetData();
  for (int i = frame.fieldStart; i < m_fields.GetCnt(); ++i) {
    const DoneField &done = fields[i];
    const bool same = entry >= 0 ? done.nameEntry == entry
                                 : done.nameEntry < 0 && qvx_CUtilCoStr(done.field->GetName()).Equals(name, len);
    if (same) {
      *firstPos = done.field->GetPos();
      return true;
    }
  }
  return false;
}

bool qvx_CUtilSnkTreeBuilder::OpenField(const char *name, int len, qvx_CUtilSnkPos pos, qvx_CUtilSnkPos *firstPos) {
  Frame &frame = m_frames.data[m_frames.cnt - 1];
  if (frame.isFieldOpen) CloseField(frame);
  int entry;
  const qvx_CUtilStr str = m_strings.Intern(name, len, &entry);
  if (FindDuplicate(frame, entry, name, len, firstPos)) return false;
  m_frameNames.SetAt(m_frames.cnt - 1, str);
  frame.isFieldOpen = true;
  frame.nameEntry = entry;
  frame.prevMark = entry >= 0 ? m_strings.GetMark(entry) : 0;
  if (entry >= 0) m_strings.SetMark(entry, frame.serial);
  frame.fieldPos = pos;
  frame.intStart = m_ints.cnt;
  frame.floatStart = m_floats.cnt;
  frame.strStart = m_strs.GetCnt();
  frame.chunkStart = m_chunks.cnt;
  return true;
}

void qvx_CUtilSnkTreeBuilder::AddInt(std::int32_t value, qvx_CUtilSnkPos pos) {
  if (m_withPos) m_intPos.Reserve(m_ints.cnt + 1);
  m_ints.Push(value);
  if (m_withPos) m_intPos.Push(pos);
}

void qvx_CUtilSnkTreeBuilder::AddFloat(double value, qvx_CUtilSnkPos pos) {
  if (m_withPos) m_floatPos.Reserve(m_floats.cnt + 1);
  m_floats.Push(value);
  if (m_withPos) m_floatPos.Push(pos);
}

void qvx_CUtilSnkTreeBuilder::AddStr(const char *text, int len, qvx_CUtilSnkPos pos) {
  int entry;
  if (m_withPos) m_strPos.Reserve(m_strs.GetCnt() + 1);
  m_strs.InsertBack(m_strings.Intern(text, len, &entry));
  if (m_withPos) m_strPos.Push(pos);
}

void qvx_CUtilSnkTreeBuilder::CloseField(Frame &frame) {
  qvx_CUtilSnkMake::Vals vals;
  vals.ints = From(m_ints.data, frame.intStart);
  vals.intCnt = m_ints.cnt - frame.intStart;
  vals.intPos = m_withPos ? From(m_intPos.data, frame.intStart) : nullptr;
  vals.intPosCnt = m_withPos ? vals.intCnt : 0;
  vals.floats = From(m_floats.data, frame.floatStart);
  vals.floatCnt = m_floats.cnt - frame.floatStart;
  vals.floatPos = m_withPos ? From(m_floatPos.data, frame.floatStart) : nullptr;
  vals.floatPosCnt = m_withPos ? vals.floatCnt : 0;
  vals.strs = From(m_strs.GetData(), frame.strStart);
  vals.strCnt = m_strs.GetCnt() - frame.strStart;
  vals.strPos = m_withPos ? From(m_strPos.data, frame.strStart) : nullptr;
  vals.strPosCnt = m_withPos ? vals.strCnt : 0;
  vals.chunkRoom = m_chunks.cnt - frame.chunkStart;
  DoneField done;
  done.field = qvx_CUtilSnkMake::NewField(m_frameNames.GetData()[m_frames.cnt - 1], m_source, frame.fieldPos, vals);
  for (int i = frame.chunkStart; i < m_chunks.cnt; ++i) done.field->AddChunk(m_chunks.data[i]);
  done.nameEntry = frame.nameEntry;
  done.prevMark = frame.prevMark;
  m_fields.InsertBack(done);
  frame.isFieldOpen = false;
  m_ints.cnt = frame.intStart;
  m_intPos.cnt = m_withPos ? frame.intStart : 0;
  m_floats.cnt = frame.floatStart;
  m_floatPos.cnt = m_withPos ? frame.floatStart : 0;
  m_strs.SetCnt(frame.strStart);
  m_strPos.cnt = m_withPos ? frame.strStart : 0;
  DropChunks(frame.chunkStart);
}

qvx_CUtilPtr<qvx_CUtilSnkChunk> qvx_CUtilSnkTreeBuilder::CloseChunk() {
  Frame &frame = m_frames.data[m_frames.cnt - 1];
  if (frame.isFieldOpen) CloseField(frame);
  const int first = frame.fieldStart;
  const int cnt = m_fields.GetCnt() - first;
  qvx_CUtilPtr<qvx_CUtilSnkChunk> chunk = qvx_CUtilSnkMake::NewChunk(m_source, frame.pos, cnt);
  const DoneField *fields = m_fields.GetData();
  for (int i = first; i < first + cnt; ++i) {
    qvx_CUtilSnkMake::AppendField(chunk.Get(), fields[i].field.Get());
    if (fields[i].nameEntry >= 0) m_strings.SetMark(fields[i].nameEntry, fields[i].prevMark);
  }
  m_fields.SetCnt(first);
  --m_frames.cnt;
  if (m_frames.cnt == 0) return chunk;
  m_chunks.Push(chunk.Get());
  chunk->RefAdd();
  return nullptr;
}

qvx_CUtilPtr<qvx_CUtilSnkChunk> qvx_CUtilSnkTreeBuilder::CloseAll() {
  qvx_CUtilPtr<qvx_CUtilSnkChunk> root;
  while (m_frames.cnt > 0) root = CloseChunk();
  return root;
}
