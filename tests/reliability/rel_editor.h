// The editor that the reliability scenarios start from nothing in every run: the registry
// with the loaded module's supplier and the host's generic components, a resource finder over
// one folder, the environment with the handler it is given (null: reports are printed), and
// the root ilk read from a configuration file through the host's file reading, the way an
// editor configures itself.
// Everything is made in the constructor, so that an allocation failure anywhere in it leaves
// through the constructor's exception, and released in the destructor in the editor's order:
// the root, the environment (telling its observers), the registry.
//
// The configuration file holds the root's "ident" and "param". A root that cannot be made
// leaves GetRoot() null, with the reasons reported.
//
//   qvx_CUtilPtr<qvx_CEditorMsgHandler> handler(new qvx_CEditorMsgHandler(stderr));
//   qvx_test::RelEditor editor(cfgPath, resFolder, handler.Get());
//   qvx_CUtilPtr<qvx_CGuiInterfIlk> found = editor.GetRoot()->DetectByPath(path);
#pragma once

#include <memory>
#include <string>

#include "editor/editor_env.h"
#include "editor/editor_msg_handler.h"
#include "quorvex_gui_interf/gui_interf_ilk.h"
#include "quorvex_util/util_ptr.h"
#include "quorvex_util/util_ptr_array.h"

namespace qvx_test {

class RelEditor {
 public:
  RelEditor(const std::string &cfgPath, const std::string &resFolder, qvx_CEditorMsgHandler *handler);
  ~RelEditor();
  RelEditor(const RelEditor &) = delete;
  RelEditor &operator=(const RelEditor &) = delete;

  qvx_CGuiInterfIlk *GetRoot() const { return m_root.Get(); }
  qvx_CEditorEnv &Env() const { return *m_env; }
  // The leaf ilks under the root, in the root's order (none without a root).
  void CollectLeaves(qvx_CUtilPtrArray<qvx_CGuiInterfIlk> &leaves) const;

 private:
  qvx_CUtilPtr<qvx_CEditorMsgHandler> m_handler;
  qvx_CUtilPtr<qvx_CEditorSupplRegistry> m_registry;
  std::unique_ptr<qvx_CEditorEnv> m_env;
  qvx_CUtilPtr<qvx_CGuiInterfIlk> m_root;
};

}  // namespace qvx_test
