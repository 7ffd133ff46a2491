// The documents of a snk ilk: names, new chunks and files, property editors.

#include "gui/stdilk/gui_stdilk_sndkind.h"

#include "gui/stdilk/gui_stdilk_comp_typed.h"
#include "gui/stdilk/gui_stdilk_module.h"
#include "quorvex_gui_interf/gui_interf_env.h"
#include "quorvex_util/util_file.h"
#include "quorvex_util/util_snk_access.h"
#include "quorvex_util/util_snk_work.h"

// Works on the documents of the ilk: reads and stores their name, copies or writes the template
// chunk, and makes property editors. Reading and storing a name go through the same configured
// field path. What needs the environment answers empty, null or nothing once it has gone, while
// this test, the two CanCreate tests and CreateNewChunk look only at stored settings.
bool qvx_CGuiStdIlkSnk::HasChunkName() { return !m_nameFieldPath.IsEmpty(); }

qvx_CUtilStr qvx_CGuiStdIlkSnk::GetChunkName(qvx_CUtilSnkChunk *chunk) {
  qvx_CGuiInterfEnv *env = m_part.GetEnv();
  if (!env) return qvx_CUtilStr();
  const qvx_CUtilPtr<qvx_CUtilSnkField> field = qvx_CUtilSnkAccessTree::AccessFieldVal(
      env->GetMsgHandler(), m_part.GetInfo(), chunk, m_nameFieldPath, false, false);
  // A missing field arrives here as null, and the last argument is the name returned in its place.
  return qvx_CUtilSnkAccess::GetStr(env->GetMsgHandler(), field.Get(), qvx_CUtilStr());
}

void qvx_CGuiStdIlkSnk::SetChunkName(qvx_CUtilSnkChunk *chunk, const qvx_CUtilStr &name) {
  qvx_CGuiInterfEnv *env = m_part.GetEnv();
  if (!env) return;
  // The last argument is true here and false in GetChunkName: storing a name may add the field to
  // the chunk, while reading one leaves the chunk as it was.
  const qvx_CUtilPtr<qvx_CUtilSnkField> field = qvx_CUtilSnkAccessTree::AccessFieldVal(
      env->GetMsgHandler(), m_part.GetInfo(), chunk, m_nameFieldPath, false, true);
  qvx_CUtilSnkAccess::SetStr(field.Get(), name);
}

// A template that fails the ilk's conditions does not survive Init, so a pointer that is set is
// enough of a test.
bool qvx_CGuiStdIlkSnk::CanCreateNewChunk() { return static_cast<bool>(m_newChunk); }

qvx_CUtilPtr<qvx_CUtilSnkChunk> qvx_CGuiStdIlkSnk::CreateNewChunk() {
  // The template stays with the ilk, so changes to one new document do not show up in the next.
  return qvx_CUtilSnkWork::CreateChunkCopy(m_newChunk.Get());
}

bool qvx_CGuiStdIlkSnk::CanCreateNewFile() { return static_cast<bool>(m_newChunk); }

void qvx_CGuiStdIlkSnk::CreateNewFile(const qvx_CUtilStr &path) {
  qvx_CGuiInterfEnv *env = m_part.GetEnv();
  if (!env) return;
  qvx_CUtilPtr<qvx_CUtilStream> dest(
      new qvx_CUtilDestFile(env->GetMsgHandler(), qvx_CUtilStr(), qvx_CUtilStr(), path, true, -1));
  qvx_CUtilSnkWork::WriteStream(env->GetMsgHandler(), qvx_CUtilStr(), dest.Get(), false, m_newFormat,
                                m_newChunk.Get());
  dest->Close();
}

qvx_CUtilPtr<qvx_CGuiInterfProp> qvx_CGuiStdIlkSnk::CreateProp() {
  qvx_CGuiInterfEnv *env = m_part.GetEnv();
  if (!env) return nullptr;
  const qvx_CUtilStr version(qvx_GuiStdIlkCompVersion);
  qvx_CUtilPtr<qvx_CGuiInterfProp> prop = qvx_CompSupplObjTyped<qvx_CGuiInterfProp>(
      env->GetMsgHandler(), m_part.GetInfo(), env->GetCompSuppl(), m_propIdent, version);
  // The editor gets its parameter chunk only after it was made and cast to the right type;
  // otherwise null is returned.
  if (prop) prop->Init(env, m_propParam.Get());
  return prop;
}
