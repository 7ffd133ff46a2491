// The editor as an ilk test sees it: a collect-only message handler, the registry supplier with
// the module under test registered for "ilk_multi", "ilk_path" and "ilk_snk" and the host's
// generic components for "node_generic" and "prop_generic", a resource finder over one empty
// temporary folder, and the environment that holds them. Everything made from the module that
// the editor holds is released when it goes, before the module is unloaded after the last test.
// Ilks a test creates are the test's to release (a local or a fixture member does that).
//
//   qvx_test::Editor editor;
//   qvx_CUtilPtr<qvx_CGuiInterfIlk> ilk = editor.CreateIlk("ilk_path", "path_pat = \"*.png\"");
//   EXPECT_TRUE(editor.Handler().GetRecords().empty());
#pragma once

#include <memory>
#include <string>

#include "editor/editor_env.h"
#include "editor/editor_msg_handler.h"
#include "editor/editor_res_finder.h"
#include "editor/editor_suppl_registry.h"
#include "qvx_test_files.h"
#include "quorvex_gui_interf/gui_interf_ilk.h"
#include "quorvex_util/util_snk_chunk.h"

namespace qvx_test {

// The chunk that the snk text reads as, located in source ("SOURCE:LINE:COLUMN"). A text that
// does not read cleanly (any report) fails the calling test, with the reader's reports, and
// answers null.
qvx_CUtilPtr<qvx_CUtilSnkChunk> ParseSnk(const std::string &text, const char *source = "doc");

class Editor {
 public:
  Editor();
  ~Editor();
  Editor(const Editor &) = delete;
  Editor &operator=(const Editor &) = delete;

  qvx_CEditorMsgHandler &Handler() { return *m_handler; }
  qvx_CEditorSupplRegistry &Registry() { return *m_registry; }
  // The finder and the environment; not after DestroyEnv.
  qvx_CEditorResFinder &ResFinder() { return *m_resFinder; }
  qvx_CEditorEnv &Env() { return *m_env; }
  // Destroys the environment now (its finder with it), telling its observers, so that a test
  // can see what an ilk does once its environment has gone. The handler and the registry stay.
  void DestroyEnv();
  // The finder's one folder, empty at the start; write resources with ResDir().Path(name).
  const TempDir &ResDir() const { return m_resDir; }

  // ParseSnk with the configuration's name; the reader's reports do not reach Handler().
  qvx_CUtilPtr<qvx_CUtilSnkChunk> ParseCfg(const std::string &text, const char *source = "cfg.snk") {
    return ParseSnk(text, source);
  }

  // A new ilk of ident, created through the environment's supplier (located at the
  // configuration's root) and initialised with the environment and the configuration read from
  // cfgText. Null when it cannot be created: the reasons are reported to Handler(). A text that
  // does not read, or an object that is not an ilk, also fails the calling test.
  qvx_CUtilPtr<qvx_CGuiInterfIlk> CreateIlk(const char *ident, const std::string &cfgText);

 private:
  TempDir m_resDir;
  qvx_CUtilPtr<qvx_CEditorMsgHandler> m_handler;
  qvx_CUtilPtr<qvx_CEditorSupplRegistry> m_registry;
  qvx_CEditorResFinder *m_resFinder;  // owned by m_env
  std::unique_ptr<qvx_CEditorEnv> m_env;
};

}  // namespace qvx_test
