// qvx_CEditorEnv: the editor's environment, the one that every ilk's Init receives. It holds a
// counted reference to the message handler (null: reports are printed) and to the registry that
// serves as its supplier (so both must be counted objects made with new), owns its resource
// finder (null: a host without resources), and names the project folder (empty when there is
// none).
//
// At the very start of its destructor, while every getter still answers, it unlinks and
// notifies each eye reference attached to it, so that an ilk's environment link clears itself.
// The references it holds go after that, in the reverse order of construction.
//
//   qvx_CEditorEnv env(handler.Get(), registry.Get(), std::move(finder), "/projects/demo");
//   ilk->Init(&env, cfg.Get());
#pragma once

#include <memory>
#include <string>

#include "editor/editor_suppl_registry.h"
#include "quorvex_gui_interf/gui_interf_env.h"
#include "quorvex_util/util_msg_handler.h"

class qvx_CEditorEnv : public qvx_CGuiInterfEnv {
 public:
  qvx_CEditorEnv(qvx_CUtilMsgHandler *handler, qvx_CEditorSupplRegistry *registry,
                 std::unique_ptr<qvx_CGuiInterfResFinder> resFinder, const std::string &projectFolder);
  ~qvx_CEditorEnv() override;
  qvx_CEditorEnv(const qvx_CEditorEnv &) = delete;
  qvx_CEditorEnv &operator=(const qvx_CEditorEnv &) = delete;

  qvx_CUtilMsgHandler *GetMsgHandler() override;
  qvx_CCompSuppl *GetCompSuppl() override;
  qvx_CUtilStr GetProjectFolder() override;
  // The finder, or null while it is hidden or when there is none.
  qvx_CGuiInterfResFinder *GetResFinder() override;

  qvx_CEditorSupplRegistry *GetRegistry() const { return m_registry.Get(); }
  // While hidden, GetResFinder answers null, as for a host without resources; the finder stays.
  void SetResFinderHidden(bool hidden) { m_resFinderHidden = hidden; }

 private:
  qvx_CUtilPtr<qvx_CUtilMsgHandler> m_handler;
  qvx_CUtilPtr<qvx_CEditorSupplRegistry> m_registry;
  std::unique_ptr<qvx_CGuiInterfResFinder> m_resFinder;
  bool m_resFinderHidden;
  qvx_CUtilStr m_projectFolder;
};
