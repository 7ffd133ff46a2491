// Detection of snk documents by chunk and by path.

#include "gui/stdilk/gui_stdilk_sndkind.h"

#include "quorvex_gui_interf/gui_interf_env.h"
#include "quorvex_util/util_file.h"
#include "quorvex_util/util_msg_handler.h"
#include "quorvex_util/util_silent_msg_eval.h"
#include "quorvex_util/util_snk_work.h"
#include "quorvex_util/util_wildcard.h"

// Decides whether a snk document belongs to this ilk. DetectByPath narrows the choice by pattern,
// reads the file into a chunk and hands that to DetectByChunk, which runs the condition table. A
// tree in memory and one read from disk are therefore judged by the same conditions.
qvx_CUtilPtr<qvx_CGuiInterfIlk> qvx_CGuiStdIlkSnk::DetectByChunk(qvx_CUtilSnkChunk *chunk) {
  if (!m_part.GetEnv()) return nullptr;
  qvx_CUtilStr info;
  if (!CheckCondArray(chunk, info)) return nullptr;
  return this;
}

qvx_CUtilPtr<qvx_CGuiInterfIlk> qvx_CGuiStdIlkSnk::DetectByPath(const qvx_CUtilStr &path) {
  qvx_CGuiInterfEnv *env = m_part.GetEnv();
  if (!env) return nullptr;
  if (!qvx_CUtilWildcard::IsMatching(env->GetMsgHandler(), m_part.GetInfo(), m_pathPat, path)) return nullptr;
  // Without conditions the pattern alone decides, so a matching path is claimed even if no file
  // exists there.
  if (m_condArray.GetCnt() == 0) return this;

  // Declared in the reverse of their release order: the chunk goes first, the fresh handler last.
  qvx_CUtilPtr<qvx_CUtilMsgHandler> freshHandler(new qvx_CUtilMsgHandler);
  qvx_CUtilSilentMsgEval eval(freshHandler.Get());
  qvx_CUtilPtr<qvx_CUtilStream> file(
      new qvx_CUtilCachedFile(env->GetMsgHandler(), m_part.GetInfo(), qvx_CUtilStr(), path, 10, -1));
  qvx_CUtilPtr<qvx_CUtilSnkChunk> chunk =
      qvx_CUtilSnkWork::ReadStreamSimple(env->GetMsgHandler(), m_part.GetInfo(), file.Get(), false);
  // The conditions need only the chunk, so the file is closed before they run.
  file->Close();
  if (eval.WasError()) return nullptr;
  qvx_CUtilPtr<qvx_CGuiInterfIlk> found = DetectByChunk(chunk.Get());
  // The result is used only as a yes or no; the ilk answers with itself.
  return found ? this : nullptr;
}
