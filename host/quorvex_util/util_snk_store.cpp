/*
 * Manages a document's store from creation to its last release and makes the objects that show its
 * records. Create gives the caller the first use, the arrays are then filled from outside, and
 * FinishBuilding closes them, which the counts of the last records depend on. Each object made by
 * MakeChunk or MakeField adds a use of its own.
 */
#include "quorvex_util/util_snk_store.h"

#include <cstring>
#include <new>

#include "quorvex_util/util_ptr.h"

qvx_CUtilSnkStore::qvx_CUtilSnkStore(const qvx_CUtilStr &source, bool withPos) noexcept
    : m_root(0), m_source(source), m_withPos(withPos), m_users(1) {}

qvx_CUtilSnkStore::~qvx_CUtilSnkStore() {}

qvx_CUtilSnkStore *qvx_CUtilSnkStore::Create(const qvx_CUtilStr &source, bool withPos) {
  void *mem = qvx_SysNewOrThrow(sizeof(qvx_CUtilSnkStore));
  return ::new (mem) qvx_CUtilSnkStore(source, withPos);
}

void qvx_CUtilSnkStore::ReserveFor(int size) {
  if (size < 0) size = 0;
  // A binary document packs about twice as much into a byte as a text one.
  const int per = m_withPos ? 2 : 1;
  // For 96000 bytes with positions, per is 2 and m_chunks gets room for 96000 / 200 + 2 = 482
  // records; without positions it is 962.
  m_chunks.Reserve(size / (100 * per) + 2);
  m_fields.Reserve(size / (20 * per) + 2);
  m_chunkFields.Reserve(size / (20 * per) + 1);
  m_chunkVals.Reserve(size / (100 * per) + 1);
  m_ints.Reserve(size / (16 * per) + 1);
  m_floats.Reserve(size / (16 * per) + 1);
  m_texts.Reserve(size / (48 * per) + 1);
  m_bytes.Reserve(size / (3 * per) + 1);
  if (m_withPos) {
    m_chunkPos.Reserve(size / 200 + 2);
    m_fieldPos.Reserve(size / 40 + 2);
    m_intPos.Reserve(size / 32 + 1);
    m_floatPos.Reserve(size / 32 + 1);
    m_strPos.Reserve(size / 96 + 1);
  }
}

qvx_CUtilPtr<qvx_CUtilSnkChunk> qvx_CUtilSnkStore::FinishBuilding(std::int32_t root) {
  // If two chunks start at 0 and 3 and m_chunkFields holds 5 entries, this closing 5 gives them
  // counts of 3 and 2.
  m_chunks.Push(ChunkRec{m_chunkFields.cnt});
  FieldRec end;
  end.name = 0;
  end.first[kInts] = m_ints.cnt;
  end.first[kFloats] = m_floats.cnt;
  end.first[kStrs] = m_texts.cnt;
  end.first[kChunks] = m_chunkVals.cnt;
  m_fields.Push(end);
  m_root = root;
  m_names.DropLookup();
  return MakeChunk(root);
}

void qvx_CUtilSnkStore::Release() noexcept {
  if (--m_users > 0) return;
  this->~qvx_CUtilSnkStore();
  qvx_SysDeleteFunc(this);
}

qvx_CUtilPtr<qvx_CUtilSnkChunk> qvx_CUtilSnkStore::MakeChunk(std::int32_t chunk) {
  qvx_CUtilPtr<qvx_CUtilSnkChunk> made(new qvx_CUtilSnkChunk);
  const int cnt = GetFieldCnt(chunk);
  made->m_fields.Reserve(cnt);
  // A null slot marks a field that nobody has reached yet.
  if (cnt > 0) std::memset(made->m_fields.data, 0, sizeof(qvx_CUtilSnkField *) * static_cast<std::size_t>(cnt));
  made->m_fields.cnt = cnt;
  // The store is linked and its use counted only after Reserve, which can throw, so a failure
  // there leaves the user count alone.
  made->m_store = this;
  made->m_rec = chunk;
  AddUser();
  made->SetLoc(m_source, GetChunkPos(chunk));
  return made;
}

qvx_CUtilPtr<qvx_CUtilSnkField> qvx_CUtilSnkStore::MakeField(std::int32_t field) {
  const FieldRec &rec = m_fields.data[field];
  qvx_CUtilPtr<qvx_CUtilSnkField> made(new qvx_CUtilSnkField(m_names.GetStr(rec.name), m_source, GetFieldPos(field)));
  made->m_store = this;
  made->m_rec = field;
  made->m_strsMade = false;
  AddUser();
  return made;
}
