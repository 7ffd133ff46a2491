/*
 * Init stores its arguments over those of the call before and counts the calls; it neither checks
 * nor uses them.
 */
#include "editor/editor_generic_comp.h"

qvx_CEditorGenericNode::qvx_CEditorGenericNode() : m_initCnt(0), m_env(nullptr) {}

qvx_CEditorGenericNode::~qvx_CEditorGenericNode() {}

bool qvx_CEditorGenericNode::Init(const qvx_CUtilStr &info, qvx_CGuiInterfEnv *env, qvx_CUtilSnkChunk *param) {
  ++m_initCnt;
  m_info = info;
  m_env = env;
  // The counted reference lets go of the chunk from the call before.
  m_param = param;
  return true;
}

qvx_CEditorGenericProp::qvx_CEditorGenericProp() : m_initCnt(0), m_env(nullptr) {}

qvx_CEditorGenericProp::~qvx_CEditorGenericProp() {}

bool qvx_CEditorGenericProp::Init(qvx_CGuiInterfEnv *env, qvx_CUtilSnkChunk *param) {
  ++m_initCnt;
  m_env = env;
  m_param = param;
  return true;
}
