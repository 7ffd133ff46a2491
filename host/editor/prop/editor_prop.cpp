/*
 * Keeps what a property editor was set up with and turns a document into the form shown for it.
 * Init collects the parameter's faults in a handler of its own and keeps the first as text in
 * m_error. Form later hands that text and m_layout on beside the tree, so a refused parameter
 * still yields a form.
 */
#include "editor/prop/editor_prop.h"

#include "editor/editor_msg_handler.h"
#include "editor/editor_params.h"
#include "quorvex_util/util_msg.h"
#include "quorvex_util/util_snk_extract.h"

const qvx_CUtilRttiDesc qvx_UtilRttiDesc_qvx_CEditorGenericProp("qvx_CEditorGenericProp");

qvx_CEditorGenericProp::qvx_CEditorGenericProp() : m_initCnt(0), m_env(nullptr) {}

qvx_CEditorGenericProp::~qvx_CEditorGenericProp() {}

bool qvx_CEditorGenericProp::Init(qvx_CGuiInterfEnv *env, qvx_CUtilSnkChunk *param) {
  ++m_initCnt;
  m_env = env;
  m_param = param;
  // Cleared before the early return, so a null parameter leaves nothing of an earlier Init behind.
  m_layout.clear();
  m_error.clear();
  m_faults.clear();
  if (!param) return true;
  const qvx_CUtilPtr<qvx_CEditorMsgHandler> collect(new qvx_CEditorMsgHandler(nullptr));
  qvx_CUtilSnkExtract extract;
  extract.Assign(collect.Get(), param);
  m_layout = qvx_EditorStdOf(extract.ExtractStr(qvx_EditorLayoutKey, false, qvx_CUtilStr()));
  extract.CheckForUnknown();
  for (const qvx_CEditorMsgHandler::Record &record : collect->GetRecords()) m_faults.push_back(record.msg);
  if (m_faults.empty()) return true;
  m_error = qvx_EditorStdOf(m_faults[0].FormatReport(qvx_UtilMsgSevError));
  return false;
}

void *qvx_CEditorGenericProp::RttiCast(const qvx_CUtilRttiDesc *desc) {
  // The descriptor's address decides, and the pointer goes out as this very class, which
  // qvx_EditorGenericPropOf casts it back to.
  if (desc == &qvx_UtilRttiDesc_qvx_CEditorGenericProp)
    return static_cast<void *>(static_cast<qvx_CEditorGenericProp *>(this));
  return qvx_CGuiInterfProp::RttiCast(desc);
}

qvx_CEditorGenericProp *qvx_EditorGenericPropOf(qvx_CGuiInterfProp *prop) {
  return prop ? static_cast<qvx_CEditorGenericProp *>(prop->RttiCast(&qvx_UtilRttiDesc_qvx_CEditorGenericProp))
              : nullptr;
}

qvx_CEditorPropForm qvx_CEditorGenericProp::Form(const qvx_CUtilSnkChunk *doc) const {
  qvx_CEditorSnkTree tree;
  qvx_CEditorPropForm form;
  form.layout = m_layout;
  form.root = tree.Chunk(doc);
  // Asked after Chunk, which does the cutting.
  form.truncated = tree.IsCut();
  form.error = m_error;
  return form;
}
