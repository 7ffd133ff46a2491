// The host's generic components: a document node and a property editor that take any
// configuration and only record what they were initialised with, so that tests and qvx-ilk can
// show it. Each Init replaces the record of the one before and answers true.
//
// The environment is recorded as a plain pointer, for comparison and display: the component
// never calls it, so it may outlive the environment. The parameter chunk is held by a counted
// reference (null when Init was given none).
#pragma once

#include "quorvex_gui_interf/gui_interf_env.h"
#include "quorvex_gui_interf/gui_interf_node.h"
#include "quorvex_util/util_ptr.h"
#include "quorvex_util/util_snk_chunk.h"
#include "quorvex_util/util_str.h"

class qvx_CEditorGenericNode : public qvx_CGuiInterfNode {
 public:
  qvx_CEditorGenericNode();
  ~qvx_CEditorGenericNode() override;
  bool Init(const qvx_CUtilStr &info, qvx_CGuiInterfEnv *env, qvx_CUtilSnkChunk *param) override;

  int GetInitCnt() const { return m_initCnt; }
  const qvx_CUtilStr &GetInfo() const { return m_info; }
  qvx_CGuiInterfEnv *GetEnv() const { return m_env; }
  qvx_CUtilSnkChunk *GetParam() const { return m_param.Get(); }

 private:
  int m_initCnt;
  qvx_CUtilStr m_info;
  qvx_CGuiInterfEnv *m_env;
  qvx_CUtilPtr<qvx_CUtilSnkChunk> m_param;
};

class qvx_CEditorGenericProp : public qvx_CGuiInterfProp {
 public:
  qvx_CEditorGenericProp();
  ~qvx_CEditorGenericProp() override;
  bool Init(qvx_CGuiInterfEnv *env, qvx_CUtilSnkChunk *param) override;

  int GetInitCnt() const { return m_initCnt; }
  qvx_CGuiInterfEnv *GetEnv() const { return m_env; }
  qvx_CUtilSnkChunk *GetParam() const { return m_param.Get(); }

 private:
  int m_initCnt;
  qvx_CGuiInterfEnv *m_env;
  qvx_CUtilPtr<qvx_CUtilSnkChunk> m_param;
};
