/*
 * Builds a list of child ilks from configuration and passes each question on to them. Init fills
 * the list and the other methods only walk it, so before Init detection answers null and
 * collection adds nothing. Since the first answer wins, a broad child placed early in child_array
 * hides later ones that would accept the same document.
 */
#include "gui/stdilk/gui_stdilk_multikind.h"

#include "gui/stdilk/gui_stdilk_comp_typed.h"
#include "gui/stdilk/gui_stdilk_module.h"
#include "quorvex_gui_interf/gui_interf_env.h"
#include "quorvex_util/util_snk_extract.h"

qvx_CGuiStdIlkMulti::qvx_CGuiStdIlkMulti() {}

qvx_CGuiStdIlkMulti::~qvx_CGuiStdIlkMulti() {}

void qvx_CGuiStdIlkMulti::Init(qvx_CGuiInterfEnv *env, qvx_CUtilSnkChunk *chunk) {
  qvx_CUtilSnkExtract extract;
  extract.Assign(env->GetMsgHandler(), chunk);
  qvx_CUtilPtrArray<qvx_CUtilSnkChunk> childChunks;
  extract.ExtractChunkArray(childChunks, "child_array", true);
  extract.CheckForUnknown();

  const qvx_CUtilStr version(qvx_GuiStdIlkCompVersion);
  for (int i = 0; i < childChunks.GetCnt(); ++i) {
    // The extractor is reused for each child, which is possible because child_array has been read
    // and its unknown keys checked before this loop.
    extract.Assign(env->GetMsgHandler(), childChunks.FetchAt(i));
    qvx_CUtilStr identInfo, ident;
    extract.ExtractStr(identInfo, ident, "ident", true, "");
    qvx_CUtilPtr<qvx_CUtilSnkChunk> param = extract.ExtractChunk("param", true);
    extract.CheckForUnknown();
    // The info of the ident value goes along, so a failed creation is reported against this
    // child's own entry.
    qvx_CUtilPtr<qvx_CGuiInterfIlk> child =
        qvx_CompSupplObjTyped<qvx_CGuiInterfIlk>(env->GetMsgHandler(), identInfo, env->GetCompSuppl(), ident, version);
    if (!child) continue;
    // Init comes before the insertion, so a child whose Init throws never enters the list.
    child->Init(env, param.Get());
    m_children.InsertBack(child);
  }
}

qvx_CUtilPtr<qvx_CGuiInterfIlk> qvx_CGuiStdIlkMulti::DetectByChunk(qvx_CUtilSnkChunk *chunk) {
  for (int i = 0; i < m_children.GetCnt(); ++i)
    if (qvx_CUtilPtr<qvx_CGuiInterfIlk> found = m_children.FetchAt(i)->DetectByChunk(chunk)) return found;
  return nullptr;
}

qvx_CUtilPtr<qvx_CGuiInterfIlk> qvx_CGuiStdIlkMulti::DetectByPath(const qvx_CUtilStr &path) {
  for (int i = 0; i < m_children.GetCnt(); ++i)
    if (qvx_CUtilPtr<qvx_CGuiInterfIlk> found = m_children.FetchAt(i)->DetectByPath(path)) return found;
  return nullptr;
}

void qvx_CGuiStdIlkMulti::CollectIlkArray(qvx_CUtilPtrArray<qvx_CGuiInterfIlk> &array) {
  for (int i = 0; i < m_children.GetCnt(); ++i) m_children.FetchAt(i)->CollectIlkArray(array);
}

void qvx_CGuiStdIlkMulti::SelfTest(qvx_CUtilSet<qvx_CUtilStr> &set) {
  for (int i = 0; i < m_children.GetCnt(); ++i) m_children.FetchAt(i)->SelfTest(set);
}
