// qvx_CEditorSession: the editor configured from one configuration file: the modules it loads,
// the registry that their suppliers and the host's generic components fill, the resource
// folders, the environment, and the root ilk. qvx-ilk and the tests configure the editor with
// this very class.
//
// The configuration is a snk document, read with the host's extractor, so that its faults are
// reported like any configuration's:
//
//   module_array = {                        # the modules, loaded in this order
//       name = "quorvex_gui_stdilk"         # by name: qvx_EditorFindModule, from the program
//       ident_array = { ident = "ilk_multi" } { ident = "ilk_path" } { ident = "ilk_snk" }
//   }                                       # (or path = "...", relative to this file)
//   res_folder_array = { path = "res" }     # resource folders, relative to this file
//   root = { ident = "ilk_multi"  param = { child_array = ... } }
//
// Load reports every fault to the session's handler and answers whether the root ilk was made;
// a configuration with faults that still gave a root answers true, and the handler's count of
// errors tells the rest. Load stops at the first module that cannot be used, since every ilk
// after it would only add reports about idents nobody supplies. The generic node and property
// editor ("node_generic", "prop_generic") are registered before the modules' idents; a later
// registration of an ident replaces an earlier one, with a warning.
//
// The options: modulePath loads the configuration's module from there instead (its only module,
// or the one of the same file name); resFolders are searched before the configuration's, taken
// from the working folder; projectRoot is the project's root folder (relative: from the working
// folder; empty: the configuration's folder).
//
// The project root is the environment's project folder, and Load makes it the file layer's root
// for the calling thread (util_file_root.h): from then on a relative path that an ilk or the
// host opens or creates with an empty base folder lies under the root, wherever the program
// runs. The session clears it when it goes; it is meant to be loaded, used and destroyed on one
// thread (several sessions on several threads each have their own root).
//
// Destruction releases the root ilk, then the environment (its observers are told while it is
// whole), then the registry's suppliers, and only then unloads the modules, in the reverse of
// their order. Whatever a caller holds that a module made (ilks, chunks it answered) must be
// released before the session goes.
//
//   qvx_CUtilPtr<qvx_CEditorMsgHandler> handler(new qvx_CEditorMsgHandler);
//   qvx_CEditorSession session(handler.Get());
//   if (session.Load("examples/editor/qvx-ilk.snk", qvx_CEditorSessionOptions())) session.GetRoot()->...
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "editor/editor_env.h"
#include "editor/editor_module.h"
#include "editor/editor_suppl_registry.h"
#include "quorvex_gui_interf/gui_interf_ilk.h"
#include "quorvex_util/util_msg_handler.h"
#include "quorvex_util/util_snk_chunk.h"

struct qvx_CEditorSessionOptions {
  std::string modulePath;
  std::vector<std::string> resFolders;
  std::string projectRoot;
};

class qvx_CEditorSession {
 public:
  // handler: where every report goes (a counted object; null prints).
  explicit qvx_CEditorSession(qvx_CUtilMsgHandler *handler);
  ~qvx_CEditorSession();
  qvx_CEditorSession(const qvx_CEditorSession &) = delete;
  qvx_CEditorSession &operator=(const qvx_CEditorSession &) = delete;

  // Loads cfgPath (relative: from the working folder; reports name it made absolute). A session
  // loads once.
  bool Load(const std::string &cfgPath, const qvx_CEditorSessionOptions &options);

  // Null until Load has made it.
  qvx_CGuiInterfIlk *GetRoot() const { return m_root.Get(); }
  qvx_CEditorEnv *GetEnv() const { return m_env.get(); }
  qvx_CUtilMsgHandler *GetMsgHandler() const { return m_handler.Get(); }
  // The configuration's path made absolute, and its folder.
  const std::string &GetCfgPath() const { return m_cfgPath; }
  const std::string &GetCfgFolder() const { return m_cfgFolder; }
  // The configuration's tree as read, for a host that reads more of it than the editor does
  // (qvx-ilk check); null when it did not read.
  qvx_CUtilSnkChunk *GetCfg() const { return m_cfg.Get(); }
  // The supplier of the configuration's module entry index (module_array, from 0), for the
  // entries that were loaded: those below GetLoadedModuleCnt(), since loading stops at the first
  // module that cannot be used.
  int GetLoadedModuleCnt() const { return static_cast<int>(m_moduleSuppls.size()); }
  qvx_CCompSuppl *GetModuleSuppl(int index) const { return m_moduleSuppls.at(static_cast<std::size_t>(index)).Get(); }
  // The project root, absolute, with '/' between folders (on Windows too); empty before Load.
  const std::string &GetProjectRoot() const { return m_projectRoot; }
  // Every leaf ilk under the root, in the root's order (CollectIlkArray); empty without a root.
  void CollectLeaves(qvx_CUtilPtrArray<qvx_CGuiInterfIlk> &leaves) const;

 private:
  bool LoadModules(qvx_CUtilSnkChunk *cfg, const qvx_CUtilPtrArray<qvx_CUtilSnkChunk> &moduleChunks,
                   const std::string &modulePath);
  bool LoadModule(const std::string &path, const qvx_CUtilStr &info,
                  const qvx_CUtilPtrArray<qvx_CUtilSnkChunk> &identChunks);
  void MakeEnv(const qvx_CUtilPtrArray<qvx_CUtilSnkChunk> &resChunks, const std::vector<std::string> &resFolders);
  void MakeRoot(qvx_CUtilSnkChunk *rootChunk);
  void Report(int severity, const char *ident, const char *text, const qvx_CUtilStr &info,
              const std::string &fill1 = std::string(), const std::string &fill2 = std::string()) const;

  qvx_CUtilPtr<qvx_CUtilMsgHandler> m_handler;
  std::string m_cfgPath;
  std::string m_cfgFolder;
  qvx_CUtilPtr<qvx_CUtilSnkChunk> m_cfg;
  std::string m_projectRoot;
  std::vector<std::unique_ptr<qvx_CEditorModule>> m_modules;
  std::vector<qvx_CUtilPtr<qvx_CCompSuppl>> m_moduleSuppls;
  qvx_CUtilPtr<qvx_CEditorSupplRegistry> m_registry;
  std::unique_ptr<qvx_CEditorEnv> m_env;
  qvx_CUtilPtr<qvx_CGuiInterfIlk> m_root;
};
