// qvx_CUtilSnkExtract: reads a configuration chunk key by key, each with a required flag and a
// default, and reports what is wrong, so that the code that reads a configuration checks
// nothing itself.
//
// Assign(handler, chunk) starts over on chunk: the extractions that follow read its fields,
// and CheckForUnknown reports every field that none of them asked for since. Reports go to
// handler (null allowed); each names the key and is located by the info of the value at fault,
// or by the chunk's info when the key is absent:
//   - a required key that is absent: error "util/snk/util_snk_extract.missing_key";
//   - a value of the wrong kind: error "util/snk/util_snk_extract.wrong_kind", naming the kind
//     expected; the key then counts as read and the default is answered;
//   - a key nobody asked for: warning "util/snk/util_snk_extract.unknown_key".
// An absent or malformed key answers the default; its info is the chunk's.
//
// Kinds: a string is a field with exactly one string value and nothing else; an int one int;
// a bool one int that is 0 or 1 (true and false in the text); a chunk one chunk value; a chunk
// array any number of chunk values and nothing else.
//
//   qvx_CUtilSnkExtract extract;
//   extract.Assign(env->GetMsgHandler(), chunk);
//   qvx_CUtilStr pattern = extract.ExtractStr("path_pat", true, "");
//   extract.CheckForUnknown();
#pragma once

#include <cstdint>

#include "quorvex_util/util_api.h"
#include "quorvex_util/util_msg_handler.h"
#include "quorvex_util/util_ptr.h"
#include "quorvex_util/util_ptr_array.h"
#include "quorvex_util/util_snk_chunk.h"
#include "quorvex_util/util_str.h"
#include "util/cont/util_array.h"

class QVX_UTIL_API qvx_CUtilSnkExtract {
 public:
  qvx_CUtilSnkExtract();
  ~qvx_CUtilSnkExtract();
  qvx_CUtilSnkExtract(const qvx_CUtilSnkExtract &) = delete;
  qvx_CUtilSnkExtract &operator=(const qvx_CUtilSnkExtract &) = delete;

  // chunk may be null: every key is then absent, located by an empty info.
  void Assign(qvx_CUtilMsgHandler *handler, qvx_CUtilSnkChunk *chunk);

  void ExtractStr(qvx_CUtilStr &info, qvx_CUtilStr &value, const qvx_CUtilCoStr &key, bool required,
                  const qvx_CUtilStr &def);
  qvx_CUtilStr ExtractStr(const qvx_CUtilCoStr &key, bool required, const qvx_CUtilStr &def);
  void ExtractInt(qvx_CUtilStr &info, std::int32_t &value, const qvx_CUtilCoStr &key, bool required,
                  std::int32_t def);
  std::int32_t ExtractInt(const qvx_CUtilCoStr &key, bool required, std::int32_t def);
  bool ExtractBool(const qvx_CUtilCoStr &key, bool required, bool def);
  // The chunk value itself (a new reference, not a copy), or null when absent or malformed.
  void ExtractChunk(qvx_CUtilStr &info, qvx_CUtilPtr<qvx_CUtilSnkChunk> &chunk, const qvx_CUtilCoStr &key,
                    bool required);
  qvx_CUtilPtr<qvx_CUtilSnkChunk> ExtractChunk(const qvx_CUtilCoStr &key, bool required);
  // Appends one reference per chunk value to array.
  void ExtractChunkArray(qvx_CUtilPtrArray<qvx_CUtilSnkChunk> &array, const qvx_CUtilCoStr &key, bool required);

  void CheckForUnknown();

 private:
  const qvx_CUtilSnkField *Find(const qvx_CUtilCoStr &key);
  const qvx_CUtilSnkField *FindSingle(const qvx_CUtilCoStr &key, bool required, const char *kind,
                                      int (qvx_CUtilSnkField::*cntOf)() const noexcept);
  qvx_CUtilStr GetChunkInfo() const;
  void ReportMissing(const qvx_CUtilCoStr &key, const char *kind);
  void ReportWrongKind(const qvx_CUtilSnkField *field, const char *kind);

  qvx_CUtilPtr<qvx_CUtilMsgHandler> m_handler;
  qvx_CUtilPtr<qvx_CUtilSnkChunk> m_chunk;
  qvx_CUtilArray<bool> m_read;  // per field of the chunk: asked for since Assign
};
