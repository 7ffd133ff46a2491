// qvx_CGuiStdIlkPath ("ilk_path"): documents recognised by a wildcard on their path alone. A new
// document is a byte-for-byte copy of a template resource, found through the environment's
// resource finder.
//
// Configuration keys, read in this order: "desc", "icon", "allow_edit_as" (all optional),
// "path_pat" (required), "new_default_name", "new_file" (optional), "node_ident" and
// "node_param" (required); any other key is reported.
#pragma once

#include "gui/stdilk/gui_stdilk_desc_part.h"
#include "quorvex_gui_interf/gui_interf_ilk.h"

class qvx_CGuiStdIlkPath : public qvx_CGuiInterfIlk {
 public:
  qvx_CGuiStdIlkPath();
  ~qvx_CGuiStdIlkPath() override;

  void Init(qvx_CGuiInterfEnv *env, qvx_CUtilSnkChunk *chunk) override;
  // The ilk itself when path matches the pattern, else null (also once the environment has gone).
  qvx_CUtilPtr<qvx_CGuiInterfIlk> DetectByPath(const qvx_CUtilStr &path) override;
  qvx_CUtilStr GetDesc() override;
  void GetIcon(qvx_CUtilStr &icon, qvx_CUtilStr &info) override;
  qvx_CUtilPtr<qvx_CGuiInterfNode> CreateNode() override;
  bool AllowEditAs() override;
  // Whether a template resource is configured.
  bool CanCreateNewFile() override;
  // Copies the template resource to path through an atomic destination file: an existing file
  // there is replaced only by a complete copy. Does nothing, and reports nothing itself, when
  // the environment has gone, it has no resource finder or the resource cannot be opened.
  void CreateNewFile(const qvx_CUtilStr &path) override;
  qvx_CUtilStr GetDefaultNewName() override;

 private:
  qvx_CGuiStdIlkDescPart m_part;
  qvx_CUtilStr m_pathPat;
  qvx_CUtilStr m_newDefaultName;
  qvx_CUtilStr m_newFile;
  qvx_CUtilStr m_nodeIdent;
  qvx_CUtilPtr<qvx_CUtilSnkChunk> m_nodeParam;
};
