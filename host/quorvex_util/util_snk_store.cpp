#include "quorvex_util/util_snk_store.h"

#include <cstring>
#include <new>

#include "quorvex_util/util_ptr.h"

qvx_CUtilSnkStore::qvx_CUtilSnkStore(const qvx_CUtilStr &source, bool withPos) noexcept
    : m_source(source), m_withPos(withPos), m_users(1) {}

qvx_CUtilSnkStore::~qvx_CUtilSnkStore() {}

qvx_CUtilSnkStore *qvx_CUtilSnkStore::Create(const qvx_CUtilStr &source, bool withPos) {
  void *mem = qvx_SysNewOrThrow(sizeof(qvx_CUtilSnkStore));
  return ::new (mem) qvx_CUtilSnkStore(source, withPos);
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
  if (cnt > 0) std::memset(made->m_fields.data, 0, sizeof(qvx_CUtilSnkField *) * static_cast<std::size_t>(cnt));
  made->m_fields.cnt = cnt;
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
