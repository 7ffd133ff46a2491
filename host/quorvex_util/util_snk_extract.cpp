/*
 * Turns the fields of one chunk into typed values, with a default and a report where a field does
 * not fit. Assign sets the chunk and clears m_read, the marks that the later calls share, one per
 * field index. An extraction goes through Find, which marks the field, and, except for chunk
 * arrays, through FindSingle, which checks the kind and reports; it then reads index 0 or answers
 * the default. CheckForUnknown goes over the marks still clear, so it belongs after the last
 * extraction.
 */
#include "quorvex_util/util_snk_extract.h"

#include "quorvex_util/util_msg.h"

namespace {

bool IsBefore(qvx_CUtilSnkPos a, qvx_CUtilSnkPos b) { return a.line < b.line || (a.line == b.line && a.col < b.col); }

// The position of the value that comes first in the document, or the field's own when it has
// no values (or none with a position).
qvx_CUtilSnkPos FirstValPos(const qvx_CUtilSnkField *field) {
  qvx_CUtilSnkPos first = {0, 0};
  // The counts are tested first because the position getters and GetChunkAt throw for index 0 of
  // an empty list.
  const qvx_CUtilSnkPos candidates[4] = {
      field->GetIntCnt() ? field->GetIntPos(0) : qvx_CUtilSnkPos{0, 0},
      field->GetFloatCnt() ? field->GetFloatPos(0) : qvx_CUtilSnkPos{0, 0},
      field->GetStrCnt() ? field->GetStrPos(0) : qvx_CUtilSnkPos{0, 0},
      field->GetChunkCnt() ? field->GetChunkAt(0)->GetPos() : qvx_CUtilSnkPos{0, 0},
  };
  for (const qvx_CUtilSnkPos &pos : candidates)
    if (pos.line > 0 && (first.line == 0 || IsBefore(pos, first))) first = pos;
  return first.line > 0 ? first : field->GetPos();
}

// Both counts are needed: one int beside one string has kindCnt 1 but two values in all. A field
// without values fails too, so it is reported as the wrong kind, not as missing.
bool IsSingle(const qvx_CUtilSnkField *field, int kindCnt) { return kindCnt == 1 && field->GetValCnt() == 1; }

}  // namespace

qvx_CUtilSnkExtract::qvx_CUtilSnkExtract() {}

qvx_CUtilSnkExtract::~qvx_CUtilSnkExtract() {}

void qvx_CUtilSnkExtract::Assign(qvx_CUtilMsgHandler *handler, qvx_CUtilSnkChunk *chunk) {
  m_handler = handler;
  m_chunk = chunk;
  // Cut to nothing first, so that no mark made for the previous chunk survives; the code relies on
  // the entries gained by the next line reading false.
  m_read.SetCnt(0);
  m_read.SetCnt(chunk ? chunk->GetFieldCnt() : 0);
}

// The mark is set before any check of the kind, which keeps a malformed key from being reported a
// second time as unknown. Marks go by field index, so fields must not be removed or reordered
// between Assign and CheckForUnknown.
const qvx_CUtilSnkField *qvx_CUtilSnkExtract::Find(const qvx_CUtilCoStr &key) {
  if (!m_chunk) return nullptr;
  const int index = m_chunk->FindFieldIndex(key);
  if (index < 0) return nullptr;
  // The chunk may have grown since Assign.
  if (index >= m_read.GetCnt()) m_read.SetCnt(m_chunk->GetFieldCnt());
  m_read.SetAt(index, true);
  return m_chunk->GetFieldAt(index);
}

qvx_CUtilStr qvx_CUtilSnkExtract::GetChunkInfo() const { return m_chunk ? m_chunk->GetInfo() : qvx_CUtilStr(); }

// The infos go by position: the location first, then the texts for [1] and [2]. With key path_pat
// and kind "one string" the message ends "path_pat" is missing: expected one string.
void qvx_CUtilSnkExtract::ReportMissing(const qvx_CUtilCoStr &key, const char *kind) {
  qvx_CUtilMsg msg("util/snk/util_snk_extract.missing_key", "The required key \"[1]\" is missing: expected [2].");
  msg.AddInfo(GetChunkInfo());
  msg.AddInfo(qvx_CUtilStr(key.GetStr(), key.GetLen()));
  msg.AddInfo(kind);
  qvx_CUtilMsgHandler::ReportTo(m_handler.Get(), qvx_UtilMsgSevError, msg);
}

void qvx_CUtilSnkExtract::ReportWrongKind(const qvx_CUtilSnkField *field, const char *kind) {
  qvx_CUtilMsg msg("util/snk/util_snk_extract.wrong_kind", "The key \"[1]\" must hold [2].");
  msg.AddInfo(qvx_UtilSnkInfoOf(field->GetSource(), FirstValPos(field)));
  msg.AddInfo(field->GetName());
  msg.AddInfo(kind);
  qvx_CUtilMsgHandler::ReportTo(m_handler.Get(), qvx_UtilMsgSevError, msg);
}

// Finds key and checks that it holds one value of a kind; false (reported as needed) otherwise.
const qvx_CUtilSnkField *qvx_CUtilSnkExtract::FindSingle(const qvx_CUtilCoStr &key, bool required, const char *kind,
                                                         int (qvx_CUtilSnkField::*cntOf)() const noexcept) {
  const qvx_CUtilSnkField *field = Find(key);
  if (!field) {
    if (required) ReportMissing(key, kind);
    return nullptr;
  }
  // A field returned from here has exactly one value of the kind, so the callers read index 0
  // without a check of their own. Null means that whatever had to be reported has been.
  if (!IsSingle(field, (field->*cntOf)())) {
    ReportWrongKind(field, kind);
    return nullptr;
  }
  return field;
}

void qvx_CUtilSnkExtract::ExtractStr(qvx_CUtilStr &info, qvx_CUtilStr &value, const qvx_CUtilCoStr &key,
                                     bool required, const qvx_CUtilStr &def) {
  const qvx_CUtilSnkField *field = FindSingle(key, required, "one string", &qvx_CUtilSnkField::GetStrCnt);
  if (!field) {
    value = def;
    info = GetChunkInfo();
    return;
  }
  value = field->GetStrArray().GetData()[0];
  info = qvx_UtilSnkInfoOf(field->GetSource(), field->GetStrPos(0));
}

qvx_CUtilStr qvx_CUtilSnkExtract::ExtractStr(const qvx_CUtilCoStr &key, bool required, const qvx_CUtilStr &def) {
  const qvx_CUtilSnkField *field = FindSingle(key, required, "one string", &qvx_CUtilSnkField::GetStrCnt);
  return field ? field->GetStrArray().GetData()[0] : def;
}

void qvx_CUtilSnkExtract::ExtractInt(qvx_CUtilStr &info, std::int32_t &value, const qvx_CUtilCoStr &key,
                                     bool required, std::int32_t def) {
  const qvx_CUtilSnkField *field = FindSingle(key, required, "one int", &qvx_CUtilSnkField::GetIntCnt);
  if (!field) {
    value = def;
    info = GetChunkInfo();
    return;
  }
  value = field->GetIntAt(0);
  info = qvx_UtilSnkInfoOf(field->GetSource(), field->GetIntPos(0));
}

std::int32_t qvx_CUtilSnkExtract::ExtractInt(const qvx_CUtilCoStr &key, bool required, std::int32_t def) {
  const qvx_CUtilSnkField *field = FindSingle(key, required, "one int", &qvx_CUtilSnkField::GetIntCnt);
  return field ? field->GetIntAt(0) : def;
}

bool qvx_CUtilSnkExtract::ExtractBool(const qvx_CUtilCoStr &key, bool required, bool def) {
  const char *kind = "one bool (true or false)";
  const qvx_CUtilSnkField *field = FindSingle(key, required, kind, &qvx_CUtilSnkField::GetIntCnt);
  if (!field) return def;
  const std::int32_t value = field->GetIntAt(0);
  // The text's true and false arrive as the ints 1 and 0, so the range is checked only here: a 2
  // passes FindSingle as one int, then is reported and answers def.
  if (value != 0 && value != 1) {
    ReportWrongKind(field, kind);
    return def;
  }
  return value == 1;
}

void qvx_CUtilSnkExtract::ExtractChunk(qvx_CUtilStr &info, qvx_CUtilPtr<qvx_CUtilSnkChunk> &chunk,
                                       const qvx_CUtilCoStr &key, bool required) {
  const qvx_CUtilSnkField *field = FindSingle(key, required, "one chunk", &qvx_CUtilSnkField::GetChunkCnt);
  if (!field) {
    chunk = nullptr;
    info = GetChunkInfo();
    return;
  }
  chunk = field->GetChunkAt(0);
  // The field keeps no positions for chunk values; the chunk carries its own.
  info = chunk->GetInfo();
}

qvx_CUtilPtr<qvx_CUtilSnkChunk> qvx_CUtilSnkExtract::ExtractChunk(const qvx_CUtilCoStr &key, bool required) {
  const qvx_CUtilSnkField *field = FindSingle(key, required, "one chunk", &qvx_CUtilSnkField::GetChunkCnt);
  return field ? field->GetChunkAt(0) : nullptr;
}

void qvx_CUtilSnkExtract::ExtractChunkArray(qvx_CUtilPtrArray<qvx_CUtilSnkChunk> &array, const qvx_CUtilCoStr &key,
                                            bool required) {
  const char *kind = "chunks only";
  const qvx_CUtilSnkField *field = Find(key);
  if (!field) {
    if (required) ReportMissing(key, kind);
    return;
  }
  // Compared before anything is appended, so a mixed field leaves array as it was. A field without
  // values passes (0 == 0) and appends nothing, even when the key is required.
  if (field->GetChunkCnt() != field->GetValCnt()) {
    ReportWrongKind(field, kind);
    return;
  }
  for (int i = 0; i < field->GetChunkCnt(); ++i) array.InsertBack(field->GetChunkAt(i));
}

void qvx_CUtilSnkExtract::CheckForUnknown() {
  if (!m_chunk) return;
  const int cnt = m_chunk->GetFieldCnt();
  // Fields added since Assign have no mark yet; they get a clear one and are reported like the
  // others.
  if (m_read.GetCnt() < cnt) m_read.SetCnt(cnt);
  for (int i = 0; i < cnt; ++i) {
    if (m_read[i]) continue;
    // Marked as it is reported, so a second call does not repeat the warning.
    m_read.SetAt(i, true);
    const qvx_CUtilSnkField *field = m_chunk->GetFieldAt(i);
    qvx_CUtilMsg msg("util/snk/util_snk_extract.unknown_key", "The key \"[1]\" is unknown here.");
    msg.AddInfo(field->GetInfo());
    msg.AddInfo(field->GetName());
    qvx_CUtilMsgHandler::ReportTo(m_handler.Get(), qvx_UtilMsgSevWarning, msg);
  }
}
