// The editor that the module's fuzz targets drive, the way an editor drives the module: the
// module loaded from beside the program by absolute path and asked through its entrance for
// its cover and a supplier; the host's generic node and property editor; a resource finder over
// a folder of templates; the environment. The module and a work folder (templates, documents
// that fixed paths name, a folder for new files) are made once per process, on first use, and
// go at exit; a FuzzEditor (handler, registry, environment) is made per input.
//
// FuzzInputScope checks what an input leaves behind: the host's allocation pointers count
// every block, and at the end of the scope every byte and every counted object the input took
// must be back; otherwise the program aborts, which the fuzzer reports as a finding. A report
// made about the module's own use of the host (an exception, a crash) is a finding as well:
// nothing here catches.
//
//   qvx_fuzz::FuzzInputScope scope;
//   qvx_fuzz::FuzzEditor editor;
//   qvx_CUtilPtr<qvx_CGuiInterfIlk> ilk = editor.CreateIlk("ilk_snk", cfg.Get());
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "editor/editor_env.h"
#include "editor/editor_msg_handler.h"
#include "editor/editor_suppl_registry.h"
#include "quorvex_gui_interf/gui_interf_ilk.h"
#include "quorvex_util/util_snk_chunk.h"

namespace qvx_fuzz {

// The process's work folder, made on first use: "res/templates/..." (resources), "docs/..."
// (documents), "out/" (for new files). Paths are absolute, '/' separated.
std::string WorkPath(const std::string &name);

class FuzzInputScope {
 public:
  FuzzInputScope();
  ~FuzzInputScope();
  FuzzInputScope(const FuzzInputScope &) = delete;
  FuzzInputScope &operator=(const FuzzInputScope &) = delete;

 private:
  std::int64_t m_bytes;
  std::int64_t m_blocks;
  int m_objects;
};

class FuzzEditor {
 public:
  FuzzEditor();
  ~FuzzEditor();
  FuzzEditor(const FuzzEditor &) = delete;
  FuzzEditor &operator=(const FuzzEditor &) = delete;

  qvx_CEditorEnv &Env() { return *m_env; }
  // Destroys the environment now, telling its observers, as an editor does when it closes a
  // project while ilks still live; Env() must not be used afterwards.
  void DestroyEnv() { m_env.reset(); }
  qvx_CEditorMsgHandler &Handler() { return *m_handler; }
  // Formats every kept report as the editor shows it (their infos come from the input), then
  // forgets them.
  void ShowAndClearReports();
  // A new ilk of ident through the environment's supplier, initialised with cfg; null when it
  // cannot be made (reported).
  qvx_CUtilPtr<qvx_CGuiInterfIlk> CreateIlk(const char *ident, qvx_CUtilSnkChunk *cfg);

 private:
  qvx_CUtilPtr<qvx_CEditorMsgHandler> m_handler;
  qvx_CUtilPtr<qvx_CEditorSupplRegistry> m_registry;
  std::unique_ptr<qvx_CEditorEnv> m_env;
};

// The tree that text (either snk format) reads as, or null when it does not read cleanly; the
// reader's reports are silenced.
qvx_CUtilPtr<qvx_CUtilSnkChunk> ReadDoc(const char *source, const std::string &text);

}  // namespace qvx_fuzz
