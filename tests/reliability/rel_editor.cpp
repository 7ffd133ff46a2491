/*
 * Assembles a working editor in one constructor and takes it apart in the destructor. Suppliers go
 * into the registry and the folder into the finder, and the environment is built on both. The
 * configuration is then read into a chunk tree, whose ident selects the root component and whose
 * param initialises it. Every later use goes through m_root, which stays null if any of these last
 * steps fails.
 */
#include "rel_editor.h"

#include <utility>

#include "editor/editor_generic_suppl.h"
#include "editor/editor_res_finder.h"
#include "qvx_test_module.h"
#include "quorvex_util/util_file.h"
#include "quorvex_util/util_rtti.h"
#include "quorvex_util/util_snk_extract.h"
#include "quorvex_util/util_snk_work.h"

namespace qvx_test {

RelEditor::RelEditor(const std::string &cfgPath, const std::string &resFolder, qvx_CEditorMsgHandler *handler)
    : m_handler(handler) {
  m_registry = new qvx_CEditorSupplRegistry;
  const qvx_CUtilPtr<qvx_CCompSuppl> moduleSuppl = Cover()->CreateSuppl(m_handler.Get(), "", qvx_EditorCompVersion);
  for (const char *ident : {"ilk_multi", "ilk_path", "ilk_snk"}) m_registry->Register(ident, moduleSuppl.Get());
  const qvx_CUtilPtr<qvx_CCompSuppl> genericSuppl(new qvx_CEditorGenericSuppl);
  for (const char *ident : {qvx_EditorGenericNodeIdent, qvx_EditorGenericPropIdent})
    m_registry->Register(ident, genericSuppl.Get());
  std::unique_ptr<qvx_CEditorResFinder> finder(new qvx_CEditorResFinder(m_handler.Get()));
  finder->AddFolder(resFolder);
  // The folder had to be added before this, since the move leaves finder empty.
  m_env.reset(new qvx_CEditorEnv(m_handler.Get(), m_registry.Get(), std::move(finder), ""));

  qvx_CUtilPtr<qvx_CUtilStream> file(new qvx_CUtilCachedFile(m_handler.Get(), "", "", cfgPath.c_str(),
                                                             qvx_UtilFileRead | qvx_UtilFileMustExist, -1));
  const qvx_CUtilPtr<qvx_CUtilSnkChunk> cfg = qvx_CUtilSnkWork::ReadStreamSimple(m_handler.Get(), "", file.Get(), false);
  // Closed before the check, so that the early return passes through here too.
  file->Close();
  if (!cfg) return;
  qvx_CUtilSnkExtract extract;
  extract.Assign(m_handler.Get(), cfg.Get());
  qvx_CUtilStr identInfo, ident;
  extract.ExtractStr(identInfo, ident, "ident", true, "");
  const qvx_CUtilPtr<qvx_CUtilSnkChunk> param = extract.ExtractChunk("param", true);
  extract.CheckForUnknown();
  const qvx_CUtilPtr<qvx_CCompObj> obj =
      qvx_CompSupplObj(m_handler.Get(), identInfo, m_env->GetCompSuppl(), ident, qvx_EditorCompVersion);
  if (!obj) return;
  // A component that is no ilk casts to null, and Init is skipped. obj holds the object until
  // m_root has its own reference.
  m_root = static_cast<qvx_CGuiInterfIlk *>(obj->RttiCast(&qvx_UtilRttiDesc_qvx_CGuiInterfIlk));
  if (m_root) m_root->Init(m_env.get(), param.Get());
}

// The same order as the reverse of the member declarations, which applies when the constructor
// throws and this body does not run.
RelEditor::~RelEditor() {
  m_root = nullptr;
  m_env.reset();
  m_registry->RemoveAll();
}

void RelEditor::CollectLeaves(qvx_CUtilPtrArray<qvx_CGuiInterfIlk> &leaves) const {
  if (m_root) m_root->CollectIlkArray(leaves);
}

}  // namespace qvx_test
