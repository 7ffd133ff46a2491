// qvx_CGuiStdIlkSnk ("ilk_snk"): structured-data (snk) documents, recognised by a path pattern and
// by a table of conditions on the fields of their chunk tree, named by one field, and created
// from a template chunk, in memory or as a file in a configured snk format.
//
// Configuration keys, read in this order, all optional except "cond_array": "desc", "icon",
// "allow_edit_as", "path_pat", "name_field_path", "new_default_name", "new_format" ("text" or
// "binary"), "new_chunk", "node_ident", "node_param", "prop_ident", "prop_param", "cond_array"
// (chunks with "field_path" (required), "int_cnt", "float_cnt", "str_cnt", "chunk_cnt",
// "str_cond_pat"). Unknown keys are reported. A template chunk that the ilk's own conditions
// would not recognise is reported and dropped at Init (thrown instead when the environment has
// no handler): such an ilk creates neither new chunks nor new files.
//
// Detection checks the cheapest things first: the path pattern, then whether there are
// conditions at all, and only then reads the file, under a silent evaluator: a file that does
// not read is not claimed and its errors reach nobody. Nothing of a document stays in the ilk.
#pragma once

#include <cstdint>

#include "gui/stdilk/gui_stdilk_desc_part.h"
#include "gui/stdilk/gui_stdilk_snk_cond.h"
#include "quorvex_gui_interf/gui_interf_ilk.h"
#include "util/cont/util_array.h"

class qvx_CGuiStdIlkSnk : public qvx_CGuiInterfIlk {
 public:
  qvx_CGuiStdIlkSnk();
  ~qvx_CGuiStdIlkSnk() override;

  void Init(qvx_CGuiInterfEnv *env, qvx_CUtilSnkChunk *chunk) override;
  // The ilk itself when chunk satisfies every condition, else null.
  qvx_CUtilPtr<qvx_CGuiInterfIlk> DetectByChunk(qvx_CUtilSnkChunk *chunk) override;
  // The ilk itself when path matches the pattern and, with conditions, the file there reads as
  // a tree that satisfies them; else null.
  qvx_CUtilPtr<qvx_CGuiInterfIlk> DetectByPath(const qvx_CUtilStr &path) override;
  qvx_CUtilStr GetDesc() override;
  void GetIcon(qvx_CUtilStr &icon, qvx_CUtilStr &info) override;
  bool HasChunkName() override;
  // The string at the name field path ("" when there is none, reported by the field access).
  qvx_CUtilStr GetChunkName(qvx_CUtilSnkChunk *chunk) override;
  // Stores name at the name field path, making the field when it is missing.
  void SetChunkName(qvx_CUtilSnkChunk *chunk, const qvx_CUtilStr &name) override;
  qvx_CUtilPtr<qvx_CGuiInterfNode> CreateNode() override;
  qvx_CUtilPtr<qvx_CGuiInterfProp> CreateProp() override;
  bool CanCreateNewChunk() override;
  // A new deep copy of the template each call.
  qvx_CUtilPtr<qvx_CUtilSnkChunk> CreateNewChunk() override;
  bool AllowEditAs() override;
  bool CanCreateNewFile() override;
  // Writes the template in the configured format through an atomic destination file: the file
  // is either the whole template or, when writing fails (reported with the path), what was
  // there before. Without a template the writer refuses and nothing changes at path.
  void CreateNewFile(const qvx_CUtilStr &path) override;
  qvx_CUtilStr GetDefaultNewName() override;

  // Whether chunk satisfies every condition; info receives the info of the first check that
  // fails, or the empty string. Reports nothing itself.
  bool CheckCondArray(qvx_CUtilSnkChunk *chunk, qvx_CUtilStr &info);

 private:
  void ValidateNewChunk();

  qvx_CGuiStdIlkDescPart m_part;
  qvx_CUtilStr m_pathPat;
  qvx_CUtilArray<qvx_CGuiStdIlkSnkCond> m_condArray;
  qvx_CUtilStr m_nameFieldPath;
  qvx_CUtilStr m_newDefaultName;
  std::int32_t m_newFormat;
  qvx_CUtilPtr<qvx_CUtilSnkChunk> m_newChunk;
  qvx_CUtilStr m_newChunkInfo;
  qvx_CUtilStr m_nodeIdent;
  qvx_CUtilPtr<qvx_CUtilSnkChunk> m_nodeParam;
  qvx_CUtilStr m_propIdent;
  qvx_CUtilPtr<qvx_CUtilSnkChunk> m_propParam;
};
