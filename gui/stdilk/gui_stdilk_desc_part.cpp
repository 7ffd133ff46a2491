/*
 * Reads the configuration shared by the ilks that hold this part, and later makes nodes from it.
 * ReadCommon has to run before the rest: it sets the environment link and the info that CreateNode
 * passes on. It also leaves the caller's extractor assigned, so the ilk goes on reading its own
 * keys from the same chunk.
 */
#include "gui/stdilk/gui_stdilk_desc_part.h"

#include "gui/stdilk/gui_stdilk_comp_typed.h"
#include "gui/stdilk/gui_stdilk_module.h"
#include "quorvex_gui_interf/gui_interf_env.h"

void qvx_CGuiStdIlkDescPart::ReadCommon(qvx_CGuiInterfEnv *env, qvx_CUtilSnkChunk *chunk,
                                        qvx_CUtilSnkExtract &extract) {
  m_envLink.Link(env);
  extract.Assign(env->GetMsgHandler(), chunk);
  extract.ExtractStr(m_descInfo, m_desc, "desc", false, "");
  extract.ExtractStr(m_iconInfo, m_icon, "icon", false, "");
  m_allowEditAs = extract.ExtractBool("allow_edit_as", false, false);
}

void qvx_CGuiStdIlkDescPart::GetIcon(qvx_CUtilStr &icon, qvx_CUtilStr &info) const {
  icon = m_icon;
  info = m_iconInfo;
}

qvx_CUtilPtr<qvx_CGuiInterfNode> qvx_CGuiStdIlkDescPart::CreateNode(const qvx_CUtilStr &nodeIdent,
                                                                    qvx_CUtilSnkChunk *nodeParam) const {
  qvx_CGuiInterfEnv *env = GetEnv();
  if (!env) return nullptr;
  const qvx_CUtilStr version(qvx_GuiStdIlkCompVersion);
  qvx_CUtilPtr<qvx_CGuiInterfNode> node = qvx_CompSupplObjTyped<qvx_CGuiInterfNode>(
      env->GetMsgHandler(), m_descInfo, env->GetCompSuppl(), nodeIdent, version);
  // Creation and initialisation are separate steps, so a node that failed to be made or cast skips
  // Init and is returned as null.
  if (node) node->Init(m_descInfo, env, nodeParam);
  return node;
}

qvx_CUtilMsgHandler *qvx_CGuiStdIlkDescPart::GetMsgHandler() const {
  qvx_CGuiInterfEnv *env = GetEnv();
  return env ? env->GetMsgHandler() : nullptr;
}
