/*
 * Turns a configuration chunk into the settings of a snk ilk: the common part, the name and
 * template settings, the node and property idents with their parameters, and the condition table.
 * Init is the one place that fills them, and it ends by testing the template against the finished
 * table. The small getters below only return what was stored.
 */
#include "gui/stdilk/gui_stdilk_sndkind.h"

#include "quorvex_gui_interf/gui_interf_env.h"
#include "quorvex_util/util_snk_work.h"

qvx_CGuiStdIlkSnk::qvx_CGuiStdIlkSnk() : m_newFormat(0) {}

qvx_CGuiStdIlkSnk::~qvx_CGuiStdIlkSnk() {}

void qvx_CGuiStdIlkSnk::Init(qvx_CGuiInterfEnv *env, qvx_CUtilSnkChunk *chunk) {
  qvx_CUtilSnkExtract extract;
  m_part.ReadCommon(env, chunk, extract);
  m_pathPat = extract.ExtractStr("path_pat", false, "");
  m_nameFieldPath = extract.ExtractStr("name_field_path", false, "");
  m_newDefaultName = extract.ExtractStr("new_default_name", false, "");

  qvx_CUtilStr formatInfo, format;
  extract.ExtractStr(formatInfo, format, "new_format", false, "");
  // The format name is converted once, with the info of its own value for reports, and
  // CreateNewFile later passes on the stored code.
  m_newFormat = qvx_CUtilSnkWork::GetSnkFormatCodeCheck(env->GetMsgHandler(), formatInfo, format, 0);

  extract.ExtractChunk(m_newChunkInfo, m_newChunk, "new_chunk", false);
  m_nodeIdent = extract.ExtractStr("node_ident", false, "");
  m_nodeParam = extract.ExtractChunk("node_param", false);
  m_propIdent = extract.ExtractStr("prop_ident", false, "");
  m_propParam = extract.ExtractChunk("prop_param", false);

  qvx_CUtilPtrArray<qvx_CUtilSnkChunk> condChunks;
  extract.ExtractChunkArray(condChunks, "cond_array", true);
  extract.CheckForUnknown();

  // One record serves every condition chunk: each extraction assigns its member (the default
  // when the key is absent), so nothing of one condition carries over to the next.
  qvx_CUtilSnkExtract condExtract;
  qvx_CGuiStdIlkSnkCond cond;
  // The table is sized first and each slot is then overwritten, so a second Init replaces the old
  // conditions instead of adding to them.
  m_condArray.SetCnt(condChunks.GetCnt());
  for (int i = 0; i < condChunks.GetCnt(); ++i) {
    condExtract.Assign(env->GetMsgHandler(), condChunks.FetchAt(i));
    condExtract.ExtractStr(cond.m_fieldPathInfo, cond.m_fieldPath, "field_path", true, "");
    // The default of -1 switches a count check off, while 0 is a real demand: with int_cnt 0, a
    // field holding one integer fails and a missing field passes.
    condExtract.ExtractInt(cond.m_intCntInfo, cond.m_intCnt, "int_cnt", false, -1);
    condExtract.ExtractInt(cond.m_floatCntInfo, cond.m_floatCnt, "float_cnt", false, -1);
    condExtract.ExtractInt(cond.m_strCntInfo, cond.m_strCnt, "str_cnt", false, -1);
    condExtract.ExtractInt(cond.m_chunkCntInfo, cond.m_chunkCnt, "chunk_cnt", false, -1);
    condExtract.ExtractStr(cond.m_strCondPatInfo, cond.m_strCondPat, "str_cond_pat", false, "");
    m_condArray.SetAt(i, cond);
    condExtract.CheckForUnknown();
  }

  // This has to stay last, since it runs the stored conditions over the template and needs the
  // whole table. With an empty cond_array, every template passes.
  ValidateNewChunk();
}

qvx_CUtilStr qvx_CGuiStdIlkSnk::GetDesc() { return m_part.GetDesc(); }

void qvx_CGuiStdIlkSnk::GetIcon(qvx_CUtilStr &icon, qvx_CUtilStr &info) { m_part.GetIcon(icon, info); }

qvx_CUtilPtr<qvx_CGuiInterfNode> qvx_CGuiStdIlkSnk::CreateNode() {
  return m_part.CreateNode(m_nodeIdent, m_nodeParam.Get());
}

bool qvx_CGuiStdIlkSnk::AllowEditAs() { return m_part.AllowEditAs(); }

qvx_CUtilStr qvx_CGuiStdIlkSnk::GetDefaultNewName() { return m_newDefaultName; }
