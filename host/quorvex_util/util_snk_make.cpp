#include "quorvex_util/util_snk_make.h"

#include <climits>
#include <cstddef>
#include <cstring>
#include <new>

namespace {

// Sums element counts times sizes; throws std::bad_alloc rather than wrap.
class RoomSize {
 public:
  explicit RoomSize(std::size_t start) : m_total(start) {}
  std::size_t Add(int cnt, std::size_t elemSize) {
    const std::size_t at = m_total;
    if (cnt < 0) throw std::bad_alloc();
    const unsigned long long bytes = static_cast<unsigned long long>(cnt) * elemSize;
    if (bytes > static_cast<unsigned long long>(INT_MAX) || m_total > SIZE_MAX - bytes ||
        m_total + bytes > static_cast<std::size_t>(INT_MAX))
      throw std::bad_alloc();
    m_total += static_cast<std::size_t>(bytes);
    return at;
  }
  std::size_t GetTotal() const { return m_total; }

 private:
  std::size_t m_total;
};

// Where the room starts: after the object, at an alignment that suits doubles and pointers.
constexpr std::size_t RoomStart(std::size_t objectSize) { return (objectSize + 7) / 8 * 8; }

template <class T>
void FillList(qvx_CUtilSnkList<T> &list, char *mem, std::size_t at, const T *vals, int cnt) noexcept {
  list.UseRoom(reinterpret_cast<T *>(mem + at), cnt);
  if (cnt > 0) std::memcpy(list.data, vals, sizeof(T) * static_cast<std::size_t>(cnt));
  list.cnt = cnt;
}

}  // namespace

qvx_CUtilPtr<qvx_CUtilSnkField> qvx_CUtilSnkMake::NewField(const qvx_CUtilStr &name, const qvx_CUtilStr &source,
                                                           qvx_CUtilSnkPos pos, const Vals &vals) {
  // Eight-byte elements first, so that every list is aligned.
  RoomSize room(RoomStart(sizeof(qvx_CUtilSnkField)));
  const std::size_t floatsAt = room.Add(vals.floatCnt, sizeof(double));
  const std::size_t chunksAt = room.Add(vals.chunkRoom, sizeof(qvx_CUtilSnkChunk *));
  const std::size_t intPosAt = room.Add(vals.intPosCnt, sizeof(qvx_CUtilSnkPos));
  const std::size_t floatPosAt = room.Add(vals.floatPosCnt, sizeof(qvx_CUtilSnkPos));
  const std::size_t strPosAt = room.Add(vals.strPosCnt, sizeof(qvx_CUtilSnkPos));
  const std::size_t intsAt = room.Add(vals.intCnt, sizeof(std::int32_t));

  char *mem = static_cast<char *>(qvx_CUtilSnkField::operator new(room.GetTotal()));
  // The constructor cannot throw, so the block cannot be lost between here and the pointer.
  qvx_CUtilPtr<qvx_CUtilSnkField> field(::new (mem) qvx_CUtilSnkField(name, source, pos));
  FillList(field->m_floats, mem, floatsAt, vals.floats, vals.floatCnt);
  field->m_chunks.UseRoom(reinterpret_cast<qvx_CUtilSnkChunk **>(mem + chunksAt), vals.chunkRoom);
  FillList(field->m_intPos, mem, intPosAt, vals.intPos, vals.intPosCnt);
  FillList(field->m_floatPos, mem, floatPosAt, vals.floatPos, vals.floatPosCnt);
  FillList(field->m_strPos, mem, strPosAt, vals.strPos, vals.strPosCnt);
  FillList(field->m_ints, mem, intsAt, vals.ints, vals.intCnt);
  if (vals.strCnt > 0) {
    field->m_strs.SetAllocCnt(vals.strCnt);
    field->m_strs.SetCnt(vals.strCnt);
    for (int i = 0; i < vals.strCnt; ++i) field->m_strs.SetAt(i, vals.strs[i]);
  }
  return field;
}

qvx_CUtilPtr<qvx_CUtilSnkChunk> qvx_CUtilSnkMake::NewChunk(const qvx_CUtilStr &source, qvx_CUtilSnkPos pos,
                                                           int fieldRoom) {
  RoomSize room(RoomStart(sizeof(qvx_CUtilSnkChunk)));
  const std::size_t fieldsAt = room.Add(fieldRoom, sizeof(qvx_CUtilSnkField *));
  char *mem = static_cast<char *>(qvx_CUtilSnkChunk::operator new(room.GetTotal()));
  qvx_CUtilPtr<qvx_CUtilSnkChunk> chunk(::new (mem) qvx_CUtilSnkChunk());
  chunk->m_fields.UseRoom(reinterpret_cast<qvx_CUtilSnkField **>(mem + fieldsAt), fieldRoom);
  chunk->SetLoc(source, pos);
  return chunk;
}

void qvx_CUtilSnkMake::AppendField(qvx_CUtilSnkChunk *chunk, qvx_CUtilSnkField *field) {
  chunk->m_fields.Push(field);
  field->RefAdd();
}

qvx_CUtilSnkMake::Vals qvx_CUtilSnkMake::ValsOf(const qvx_CUtilSnkField *field) noexcept {
  Vals vals;
  vals.ints = field->m_ints.data;
  vals.intCnt = field->m_ints.cnt;
  vals.intPos = field->m_intPos.data;
  vals.intPosCnt = field->m_intPos.cnt;
  vals.floats = field->m_floats.data;
  vals.floatCnt = field->m_floats.cnt;
  vals.floatPos = field->m_floatPos.data;
  vals.floatPosCnt = field->m_floatPos.cnt;
  vals.strs = field->m_strs.GetData();
  vals.strCnt = field->m_strs.GetCnt();
  vals.strPos = field->m_strPos.data;
  vals.strPosCnt = field->m_strPos.cnt;
  vals.chunkRoom = field->m_chunks.cnt;
  return vals;
}
