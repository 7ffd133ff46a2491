#include <climits>

#include "quorvex_util/util_snk_chunk.h"

namespace {

bool IsKnownPos(qvx_CUtilSnkPos pos) { return pos.line != 0 || pos.col != 0; }

qvx_CUtilSnkPos PosAt(const qvx_CUtilSnkList<qvx_CUtilSnkPos> &positions, int index) {
  return index < positions.cnt ? positions.data[index] : qvx_CUtilSnkPos{0, 0};
}

// Makes sure that the value about to be added at index can get its position without allocating.
void ReservePos(qvx_CUtilSnkList<qvx_CUtilSnkPos> &positions, int index, qvx_CUtilSnkPos pos) {
  if (IsKnownPos(pos)) positions.Reserve(index + 1);
}

// Records the position of the value just added at index; the positions before it that were never
// given stand at {0, 0}.
void StorePos(qvx_CUtilSnkList<qvx_CUtilSnkPos> &positions, int index, qvx_CUtilSnkPos pos) noexcept {
  if (!IsKnownPos(pos)) return;
  while (positions.cnt < index) positions.data[positions.cnt++] = qvx_CUtilSnkPos{0, 0};
  positions.data[positions.cnt++] = pos;
}

void CheckIndex(const char *func, int index, int cnt) {
  if (index < 0 || index >= cnt) qvx_UtilArrayThrowOutOfRange(func, cnt, index);
}

}  // namespace

qvx_CUtilSnkField::qvx_CUtilSnkField(const qvx_CUtilStr &name, const qvx_CUtilStr &source,
                                     qvx_CUtilSnkPos pos) noexcept
    : m_name(name), m_source(source), m_pos(pos) {}

qvx_CUtilSnkField::~qvx_CUtilSnkField() {
  for (int i = 0; i < m_chunks.cnt; ++i) m_chunks.data[i]->RefRelease();
}

const qvx_CUtilStr &qvx_CUtilSnkField::GetName() const noexcept { return m_name; }
const qvx_CUtilStr &qvx_CUtilSnkField::GetSource() const noexcept { return m_source; }
qvx_CUtilSnkPos qvx_CUtilSnkField::GetPos() const noexcept { return m_pos; }
qvx_CUtilStr qvx_CUtilSnkField::GetInfo() const { return qvx_UtilSnkInfoOf(m_source, m_pos); }

int qvx_CUtilSnkField::GetIntCnt() const noexcept { return m_ints.cnt; }
int qvx_CUtilSnkField::GetFloatCnt() const noexcept { return m_floats.cnt; }
int qvx_CUtilSnkField::GetStrCnt() const noexcept { return m_strs.GetCnt(); }
int qvx_CUtilSnkField::GetChunkCnt() const noexcept { return m_chunks.cnt; }

int qvx_CUtilSnkField::GetValCnt() const noexcept {
  const long long cnt = static_cast<long long>(m_ints.cnt) + m_floats.cnt + m_strs.GetCnt() + m_chunks.cnt;
  return cnt > INT_MAX ? INT_MAX : static_cast<int>(cnt);
}

std::int32_t qvx_CUtilSnkField::GetIntAt(int index) const {
  CheckIndex("GetIntAt", index, m_ints.cnt);
  return m_ints.data[index];
}

double qvx_CUtilSnkField::GetFloatAt(int index) const {
  CheckIndex("GetFloatAt", index, m_floats.cnt);
  return m_floats.data[index];
}

qvx_CUtilStr qvx_CUtilSnkField::GetStrAt(int index) const {
  CheckIndex("GetStrAt", index, m_strs.GetCnt());
  return m_strs.GetData()[index];
}

qvx_CUtilSnkChunk *qvx_CUtilSnkField::GetChunkAt(int index) const {
  CheckIndex("GetChunkAt", index, m_chunks.cnt);
  return m_chunks.data[index];
}

const qvx_CUtilArray<qvx_CUtilStr> &qvx_CUtilSnkField::GetStrArray() const noexcept { return m_strs; }

qvx_CUtilSnkPos qvx_CUtilSnkField::GetIntPos(int index) const {
  CheckIndex("GetIntPos", index, m_ints.cnt);
  return PosAt(m_intPos, index);
}

qvx_CUtilSnkPos qvx_CUtilSnkField::GetFloatPos(int index) const {
  CheckIndex("GetFloatPos", index, m_floats.cnt);
  return PosAt(m_floatPos, index);
}

qvx_CUtilSnkPos qvx_CUtilSnkField::GetStrPos(int index) const {
  CheckIndex("GetStrPos", index, m_strs.GetCnt());
  return PosAt(m_strPos, index);
}

void qvx_CUtilSnkField::AddInt(std::int32_t value, qvx_CUtilSnkPos pos) {
  const int index = m_ints.cnt;
  ReservePos(m_intPos, index, pos);
  m_ints.Push(value);
  StorePos(m_intPos, index, pos);
}

void qvx_CUtilSnkField::AddFloat(double value, qvx_CUtilSnkPos pos) {
  const int index = m_floats.cnt;
  ReservePos(m_floatPos, index, pos);
  m_floats.Push(value);
  StorePos(m_floatPos, index, pos);
}

void qvx_CUtilSnkField::AddStr(const qvx_CUtilStr &value, qvx_CUtilSnkPos pos) {
  const int index = m_strs.GetCnt();
  ReservePos(m_strPos, index, pos);
  m_strs.InsertBack(value);
  StorePos(m_strPos, index, pos);
}

void qvx_CUtilSnkField::AddChunk(qvx_CUtilSnkChunk *chunk) {
  QVX_ASSERT(chunk);
  if (!chunk) return;
  m_chunks.Push(chunk);
  chunk->RefAdd();
}

void qvx_CUtilSnkField::RemoveAllVals() noexcept {
  // The list is emptied before anything is released, so that a destructor that reaches this
  // field sees it consistent.
  const int chunkCnt = m_chunks.cnt;
  m_chunks.cnt = 0;
  for (int i = 0; i < chunkCnt; ++i) m_chunks.data[i]->RefRelease();
  m_ints.cnt = 0;
  m_floats.cnt = 0;
  m_intPos.cnt = 0;
  m_floatPos.cnt = 0;
  m_strPos.cnt = 0;
  m_strs.SetCnt(0);
}
