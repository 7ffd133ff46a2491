#include "editor/editor_env.h"

#include <utility>

qvx_CEditorEnv::qvx_CEditorEnv(qvx_CUtilMsgHandler *handler, qvx_CEditorSupplRegistry *registry,
                               std::unique_ptr<qvx_CGuiInterfResFinder> resFinder,
                               const std::string &projectFolder)
    : m_handler(handler),
      m_registry(registry),
      m_resFinder(std::move(resFinder)),
      m_resFinderHidden(false),
      m_projectFolder(projectFolder.c_str(), static_cast<int>(projectFolder.size())) {}

qvx_CEditorEnv::~qvx_CEditorEnv() {
  // Observers are told while the environment is still whole; the base would tell them only
  // after this class's members and getters are gone.
  EyeNotifAllTargetGone();
}

qvx_CUtilMsgHandler *qvx_CEditorEnv::GetMsgHandler() { return m_handler.Get(); }

qvx_CCompSuppl *qvx_CEditorEnv::GetCompSuppl() { return m_registry.Get(); }

qvx_CUtilStr qvx_CEditorEnv::GetProjectFolder() { return m_projectFolder; }

qvx_CGuiInterfResFinder *qvx_CEditorEnv::GetResFinder() {
  return m_resFinderHidden ? nullptr : m_resFinder.get();
}
