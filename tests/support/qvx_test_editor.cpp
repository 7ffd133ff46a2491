/*
 * Sets up a complete editor environment around the module under test and makes ilks in it from snk
 * text. The constructor fills the registry before it builds the environment, which takes over the
 * resource finder. CreateIlk parses its text through ParseSnk, asks the environment's supplier for
 * an object, checks that it is an ilk and initialises it.
 */
#include "qvx_test_editor.h"

#include <gtest/gtest.h>

#include <utility>

#include "editor/editor_generic_suppl.h"
#include "qvx_test_module.h"
#include "quorvex_util/util_snk_work.h"

namespace qvx_test {

Editor::Editor()
    : m_handler(new qvx_CEditorMsgHandler(nullptr)), m_registry(new qvx_CEditorSupplRegistry), m_resFinder(nullptr) {
  const qvx_CUtilPtr<qvx_CCompSuppl> moduleSuppl = Cover()->CreateSuppl(m_handler.Get(), "", qvx_EditorCompVersion);
  for (const char *ident : {"ilk_multi", "ilk_path", "ilk_snk"}) m_registry->Register(ident, moduleSuppl.Get());
  const qvx_CUtilPtr<qvx_CCompSuppl> genericSuppl(new qvx_CEditorGenericSuppl);
  for (const char *ident : {qvx_EditorGenericNodeIdent, qvx_EditorGenericPropIdent})
    m_registry->Register(ident, genericSuppl.Get());

  std::unique_ptr<qvx_CEditorResFinder> resFinder(new qvx_CEditorResFinder(m_handler.Get()));
  resFinder->AddFolder(m_resDir.Path());
  // Taken before the move below, after which resFinder no longer owns the finder; the pointer
  // holds as long as m_env does.
  m_resFinder = resFinder.get();
  m_env.reset(new qvx_CEditorEnv(m_handler.Get(), m_registry.Get(), std::move(resFinder), ""));
}

Editor::~Editor() {
  // The environment goes first, telling the ilks' links while it is whole; then the module's
  // suppliers, whose code goes with the module.
  m_env.reset();
  m_registry->RemoveAll();
}

void Editor::DestroyEnv() {
  // The finder dies with the environment, so its pointer is cleared too. A second call, or the
  // destructor later, finds m_env empty and does nothing to it.
  m_resFinder = nullptr;
  m_env.reset();
}

qvx_CUtilPtr<qvx_CUtilSnkChunk> ParseSnk(const std::string &text, const char *source) {
  const qvx_CUtilPtr<qvx_CEditorMsgHandler> readHandler(new qvx_CEditorMsgHandler(nullptr));
  qvx_CUtilPtr<qvx_CUtilSnkChunk> chunk = qvx_CUtilSnkWork::ReadMem(readHandler.Get(), source, text.data(),
                                                                    static_cast<int>(text.size()), false, nullptr);
  // A chunk that came with reports is refused as well. The handler is new for each call, so a
  // record in it can only be about this text.
  if (!chunk || !readHandler->GetRecords().empty()) {
    std::string reports;
    for (const qvx_CEditorMsgHandler::Record &record : readHandler->GetRecords())
      reports += std::string("\n  ") + record.msg.FormatReport(record.severity).GetStr();
    ADD_FAILURE() << "the snk text does not read:" << reports << "\ntext:\n" << text;
    return nullptr;
  }
  return chunk;
}

qvx_CUtilPtr<qvx_CGuiInterfIlk> Editor::CreateIlk(const char *ident, const std::string &cfgText) {
  const qvx_CUtilPtr<qvx_CUtilSnkChunk> cfg = ParseCfg(cfgText);
  if (!cfg) return nullptr;
  const qvx_CUtilPtr<qvx_CCompObj> obj =
      qvx_CompSupplObj(m_handler.Get(), cfg->GetInfo(), m_env->GetCompSuppl(), ident, qvx_EditorCompVersion);
  if (!obj) return nullptr;
  void *cast = obj->RttiCast(&qvx_UtilRttiDesc_qvx_CGuiInterfIlk);
  if (!cast) {
    ADD_FAILURE() << "\"" << ident << "\" makes a " << obj->RttiTypeName() << ", not an ilk";
    return nullptr;
  }
  // A second owner of the object, so that it lives on when obj lets go at the return.
  qvx_CUtilPtr<qvx_CGuiInterfIlk> ilk(static_cast<qvx_CGuiInterfIlk *>(cast));
  ilk->Init(m_env.get(), cfg.Get());
  return ilk;
}

}  // namespace qvx_test
