/*
 * Recognises a document by matching its path against one configured pattern, and serves nodes and
 * new files for it. Init stores the settings and links the environment. Detection, node creation
 * and file creation ask for that link again on each call, while the description, icon and default
 * name are stored strings that outlive it. Detection does not open the file.
 */
#include "gui/stdilk/gui_stdilk_pathkind.h"

#include "quorvex_gui_interf/gui_interf_env.h"
#include "quorvex_util/util_file.h"
#include "quorvex_util/util_stream_work.h"
#include "quorvex_util/util_wildcard.h"

qvx_CGuiStdIlkPath::qvx_CGuiStdIlkPath() {}

qvx_CGuiStdIlkPath::~qvx_CGuiStdIlkPath() {}

void qvx_CGuiStdIlkPath::Init(qvx_CGuiInterfEnv *env, qvx_CUtilSnkChunk *chunk) {
  qvx_CUtilSnkExtract extract;
  // This has to come first, because it assigns the extractor that the following reads use.
  m_part.ReadCommon(env, chunk, extract);
  m_pathPat = extract.ExtractStr("path_pat", true, "");
  m_newDefaultName = extract.ExtractStr("new_default_name", false, "");
  m_newFile = extract.ExtractStr("new_file", false, "");
  m_nodeIdent = extract.ExtractStr("node_ident", true, "");
  m_nodeParam = extract.ExtractChunk("node_param", true);
  // Unknown keys are checked after the last read; any earlier, the keys still to be read would
  // count as unknown.
  extract.CheckForUnknown();
}

qvx_CUtilPtr<qvx_CGuiInterfIlk> qvx_CGuiStdIlkPath::DetectByPath(const qvx_CUtilStr &path) {
  qvx_CGuiInterfEnv *env = m_part.GetEnv();
  if (!env) return nullptr;
  if (!qvx_CUtilWildcard::IsMatching(env->GetMsgHandler(), m_part.GetInfo(), m_pathPat, path)) return nullptr;
  return this;
}

qvx_CUtilStr qvx_CGuiStdIlkPath::GetDesc() { return m_part.GetDesc(); }

void qvx_CGuiStdIlkPath::GetIcon(qvx_CUtilStr &icon, qvx_CUtilStr &info) { m_part.GetIcon(icon, info); }

qvx_CUtilPtr<qvx_CGuiInterfNode> qvx_CGuiStdIlkPath::CreateNode() {
  return m_part.CreateNode(m_nodeIdent, m_nodeParam.Get());
}

bool qvx_CGuiStdIlkPath::AllowEditAs() { return m_part.AllowEditAs(); }

bool qvx_CGuiStdIlkPath::CanCreateNewFile() { return !m_newFile.IsEmpty(); }

void qvx_CGuiStdIlkPath::CreateNewFile(const qvx_CUtilStr &path) {
  qvx_CGuiInterfEnv *env = m_part.GetEnv();
  if (!env) return;
  qvx_CGuiInterfResFinder *finder = env->GetResFinder();
  if (!finder) return;
  qvx_CUtilStr foundPath;
  qvx_CUtilPtr<qvx_CUtilStream> source;
  bool isOverride = false;
  finder->OpenRes(qvx_CUtilStr(), m_newFile, true, false, foundPath, source, isOverride, 0);
  // The stream alone tells whether the resource was opened; the found path and the override flag
  // are filled in but not used.
  if (!source) return;
  // The destination is made only once the source is open, so a missing template leaves whatever is
  // at path untouched.
  qvx_CUtilPtr<qvx_CUtilStream> dest(
      new qvx_CUtilDestFile(env->GetMsgHandler(), qvx_CUtilStr(), qvx_CUtilStr(), path, true, -1));
  qvx_CUtilStreamWork::CopyComplete(dest.Get(), source.Get());
  dest->Close();
  source->Close();
}

qvx_CUtilStr qvx_CGuiStdIlkPath::GetDefaultNewName() { return m_newDefaultName; }
