/*
 * Checks a form's edits against a document and writes them into its fields in one go. The
 * constructor builds the tree the form showed, Find uses it to refuse a field that was cut, Plan
 * stores the edit, and Apply runs ApplyValues on the stored ones in order. Apply itself checks
 * nothing, so its caller must have seen each Find succeed.
 */
#include "editor/prop/editor_prop_edits.h"

#include "editor/editor_msg_handler.h"
#include "quorvex_util/util_msg.h"
#include "quorvex_util/util_snk_access.h"
#include "quorvex_util/util_snk_work.h"

namespace {

// Replaces the kinds that values sets; chunk values stay, after the others, as the tree keeps them.
void ApplyValues(qvx_CUtilSnkField *field, const qvx_CEditorPropValues &values) {
  std::vector<std::int32_t> ints;
  std::vector<double> floats;
  std::vector<qvx_CUtilStr> strs;
  std::vector<qvx_CUtilPtr<qvx_CUtilSnkChunk>> chunks;
  // Copied out first, because RemoveAllVals below empties every kind at once.
  for (int k = 0; k < field->GetIntCnt(); ++k) ints.push_back(field->GetIntAt(k));
  for (int k = 0; k < field->GetFloatCnt(); ++k) floats.push_back(field->GetFloatAt(k));
  for (int k = 0; k < field->GetStrCnt(); ++k) strs.push_back(field->GetStrAt(k));
  // These pointers keep the chunks alive while the field is empty.
  for (int k = 0; k < field->GetChunkCnt(); ++k) chunks.emplace_back(field->GetChunkAt(k));
  // A set flag with an empty list removes that kind. From 1 2 "a", setInts with 5 gives 5 "a".
  if (values.setInts) ints = values.ints;
  if (values.setFloats) floats = values.floats;
  if (values.setStrs) {
    strs.clear();
    for (const std::string &s : values.strs) strs.emplace_back(s.data(), static_cast<int>(s.size()));
  }
  field->RemoveAllVals();
  for (const std::int32_t v : ints) field->AddInt(v);
  for (const double v : floats) field->AddFloat(v);
  for (const qvx_CUtilStr &v : strs) field->AddStr(v);
  for (const qvx_CUtilPtr<qvx_CUtilSnkChunk> &chunk : chunks) field->AddChunk(chunk.Get());
}

// The document is too large for its form to show every value of the field, and an edit replaces
// them all: the ones not shown would be lost.
std::string CutFieldError(const qvx_CUtilSnkField *field, const std::string &path) {
  qvx_CUtilMsg msg("editor/prop/editor_prop.cut_field",
                   "The field \"[1]\" is not shown whole (the document is too large for the form to show every "
                   "value), so it cannot be edited here: the values not shown would be lost. Edit it in its file.");
  msg.AddInfo(field->GetInfo());
  // Added second, since the first info is the field's place and [1] stands for this one.
  msg.AddInfo(qvx_CUtilStr(path.data(), static_cast<int>(path.size())));
  return qvx_EditorStdOf(msg.FormatReport(qvx_UtilMsgSevError));
}

}  // namespace

bool qvx_EditorReadNumber(const std::string &text, bool wantFloat, std::int32_t &intVal, double &floatVal) {
  // These characters could end the line or bring in a comment, another field, a chunk or a string;
  // without them text stays the value of v.
  if (text.empty() || text.find_first_of("\r\n#={}\"") != std::string::npos) return false;
  const std::string doc = "v = " + text;
  const qvx_CUtilPtr<qvx_CEditorMsgHandler> quiet(new qvx_CEditorMsgHandler(nullptr));
  const qvx_CUtilPtr<qvx_CUtilSnkChunk> chunk =
      qvx_CUtilSnkWork::ReadMem(quiet.Get(), "", doc.data(), static_cast<int>(doc.size()), false, nullptr);
  if (!chunk || !quiet->GetRecords().empty() || chunk->GetFieldCnt() != 1) return false;
  const qvx_CUtilSnkField *field = chunk->GetFieldAt(0);
  // Text such as "1 2" can be read but holds two values, so it is refused.
  if (field->GetValCnt() != 1) return false;
  if (field->GetIntCnt() == 1) {
    intVal = field->GetIntAt(0);
    // Set whatever wantFloat says; a 32-bit int fits a double exactly.
    floatVal = intVal;
    return true;
  }
  if (field->GetFloatCnt() == 1 && wantFloat) {
    floatVal = field->GetFloatAt(0);
    return true;
  }
  return false;
}

qvx_CEditorPropEdits::qvx_CEditorPropEdits(qvx_CUtilSnkChunk *doc) : m_doc(doc) { m_shown.Chunk(doc); }

qvx_CUtilPtr<qvx_CUtilSnkField> qvx_CEditorPropEdits::Find(const std::string &path, std::string &error) const {
  const qvx_CUtilPtr<qvx_CEditorMsgHandler> quiet(new qvx_CEditorMsgHandler(nullptr));
  qvx_CUtilPtr<qvx_CUtilSnkField> field = qvx_CUtilSnkAccessTree::AccessFieldVal(
      quiet.Get(), "", m_doc.Get(), qvx_CUtilStr(path.data(), static_cast<int>(path.size())), true, false);
  if (!field) {
    error = "The document has no field \"" + path + "\".";
    return nullptr;
  }
  // m_shown was built from the same document, so it can be asked about this very field object.
  if (m_shown.IsCut(field.Get())) {
    error = CutFieldError(field.Get(), path);
    return nullptr;
  }
  return field;
}

void qvx_CEditorPropEdits::Plan(qvx_CUtilSnkField *field, qvx_CEditorPropValues values) {
  // A second plan for the same field is applied on top of the first.
  m_planned.emplace_back(field, std::move(values));
}

void qvx_CEditorPropEdits::Apply() const {
  for (const auto &plan : m_planned) ApplyValues(plan.first.Get(), plan.second);
}
