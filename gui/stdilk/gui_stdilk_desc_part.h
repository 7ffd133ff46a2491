// qvx_CGuiStdIlkDescPart: what the path and snk ilks have in common, held by value as their
// first member: the environment link, then the descriptive members in this order: the desc info
// (the ilk's info, which locates every report made on the ilk's behalf), the desc, the icon,
// the icon info, the allow-edit-as flag.
//
// ReadCommon is the common start of Init: link to the environment, assign the extractor the
// environment's handler and the configuration chunk, read "desc", "icon" and "allow_edit_as".
// CreateNode makes a node through the environment's supplier with the ilk's info and
// initialises it with the ilk's info, the environment and the node parameter chunk; every call
// makes a new node, null when the creation fails or the environment has gone.
#pragma once

#include "gui/stdilk/gui_stdilk_env_eye_ref.h"
#include "quorvex_gui_interf/gui_interf_node.h"
#include "quorvex_util/util_ptr.h"
#include "quorvex_util/util_snk_chunk.h"
#include "quorvex_util/util_snk_extract.h"
#include "quorvex_util/util_str.h"

class qvx_CGuiInterfEnv;
class qvx_CUtilMsgHandler;

class qvx_CGuiStdIlkDescPart {
 public:
  qvx_CGuiStdIlkDescPart() noexcept : m_allowEditAs(false) {}

  void ReadCommon(qvx_CGuiInterfEnv *env, qvx_CUtilSnkChunk *chunk, qvx_CUtilSnkExtract &extract);
  void GetIcon(qvx_CUtilStr &icon, qvx_CUtilStr &info) const;
  qvx_CUtilPtr<qvx_CGuiInterfNode> CreateNode(const qvx_CUtilStr &nodeIdent, qvx_CUtilSnkChunk *nodeParam) const;

  // The environment, or null once it has gone away.
  qvx_CGuiInterfEnv *GetEnv() const noexcept { return m_envLink.GetEnv(); }
  // The environment's handler; null when there is none or the environment has gone.
  qvx_CUtilMsgHandler *GetMsgHandler() const;
  const qvx_CUtilStr &GetInfo() const noexcept { return m_descInfo; }
  const qvx_CUtilStr &GetDesc() const noexcept { return m_desc; }
  bool AllowEditAs() const noexcept { return m_allowEditAs; }

 private:
  qvx_CGuiStdIlkEnvEyeRef m_envLink;
  qvx_CUtilStr m_descInfo;
  qvx_CUtilStr m_desc;
  qvx_CUtilStr m_icon;
  qvx_CUtilStr m_iconInfo;
  bool m_allowEditAs;
};
