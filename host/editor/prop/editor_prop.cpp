/*
 * Shows a snk document as a form and writes edits back into the same tree. Form and ApplyEdits
 * both run the JSON writer over the document, the first for its output and the second only to
 * learn which fields it cut, so the two must walk the tree alike. ApplyEdits works in two passes:
 * it resolves and checks the edits through ReadValues, which hands text to ReadNumber, and calls
 * Apply only if no error was recorded. Apart from Init, the component's methods leave its own
 * state unchanged.
 */
#include "editor/prop/editor_prop.h"

#include <cstdint>
#include <limits>
#include <vector>

#include "editor/editor_msg_handler.h"
#include "editor/editor_snk_json.h"
#include "quorvex_util/util_msg.h"
#include "quorvex_util/util_snk_access.h"
#include "quorvex_util/util_snk_extract.h"
#include "quorvex_util/util_snk_work.h"

namespace {

// The one number that text reads as in the text format, or false. An int reads as an int, and
// also as a float when wantFloat; a float only as a float.
bool ReadNumber(const std::string &text, bool wantFloat, std::int32_t &intVal, double &floatVal) {
  // These characters could carry the text beyond one number, by a line break, a comment, another
  // key, a chunk or a string, so it is refused before it is put into a document.
  if (text.empty() || text.find_first_of("\r\n#={}\"") != std::string::npos) return false;
  const std::string doc = "v = " + text;
  // Messages go to a handler of this call's own, where any record counts as a failure; the user
  // gets the error text ReadValues makes instead.
  const qvx_CUtilPtr<qvx_CEditorMsgHandler> quiet(new qvx_CEditorMsgHandler(nullptr));
  const qvx_CUtilPtr<qvx_CUtilSnkChunk> chunk =
      qvx_CUtilSnkWork::ReadMem(quiet.Get(), "", doc.data(), static_cast<int>(doc.size()), false, nullptr);
  if (!chunk || !quiet->GetRecords().empty() || chunk->GetFieldCnt() != 1) return false;
  const qvx_CUtilSnkField *field = chunk->GetFieldAt(0);
  if (field->GetValCnt() != 1) return false;
  // An int fills both results, so the text "3" serves an edit of floats as 3.0. A float where an
  // int is wanted falls through to false.
  if (field->GetIntCnt() == 1) {
    intVal = field->GetIntAt(0);
    floatVal = intVal;
    return true;
  }
  if (field->GetFloatCnt() == 1 && wantFloat) {
    floatVal = field->GetFloatAt(0);
    return true;
  }
  return false;
}

// The flags tell an empty list from a missing one: "ints": [] removes the field's ints, while an
// edit without "ints" keeps them.
struct Values {
  bool setInts = false, setFloats = false, setStrs = false;
  std::vector<std::int32_t> ints;
  std::vector<double> floats;
  std::vector<std::string> strs;
};

// The values an edit gives, or an error naming the first that is wrong.
bool ReadValues(const nlohmann::json &edit, Values &values, std::string &error) {
  if (edit.contains("ints")) {
    values.setInts = true;
    if (!edit["ints"].is_array()) return error = "\"ints\" is not a list.", false;
    for (const nlohmann::json &v : edit["ints"]) {
      std::int32_t i = 0;
      double f = 0;
      // A JSON number must be written as an integer and fit in 32 bits. 2147483648 is one too
      // many; it fails here, is not a string either, and becomes the error. The error text is
      // dumped with replacement because a strict dump throws on bytes that are not UTF-8.
      if (v.is_number_integer() && v.get<std::int64_t>() >= std::numeric_limits<std::int32_t>::min() &&
          v.get<std::int64_t>() <= std::numeric_limits<std::int32_t>::max())
        i = static_cast<std::int32_t>(v.get<std::int64_t>());
      else if (!(v.is_string() && ReadNumber(v.get<std::string>(), false, i, f)))
        return error = "Not an int (32 bits, signed): " + v.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + ".", false;
      values.ints.push_back(i);
    }
  }
  if (edit.contains("floats")) {
    values.setFloats = true;
    if (!edit["floats"].is_array()) return error = "\"floats\" is not a list.", false;
    for (const nlohmann::json &v : edit["floats"]) {
      std::int32_t i = 0;
      double f = 0;
      if (v.is_number())
        f = v.get<double>();
      else if (!(v.is_string() && ReadNumber(v.get<std::string>(), true, i, f)))
        return error = "Not a number: " + v.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + ".", false;
      values.floats.push_back(f);
    }
  }
  if (edit.contains("strs")) {
    values.setStrs = true;
    if (!edit["strs"].is_array()) return error = "\"strs\" is not a list.", false;
    for (const nlohmann::json &v : edit["strs"]) {
      if (!v.is_string()) return error = "Not a string: " + v.dump() + ".", false;
      const std::string s = v.get<std::string>();
      if (s.find('\0') != std::string::npos) return error = "A string cannot hold a zero character.", false;
      values.strs.push_back(s);
    }
  }
  return true;
}

// Replaces the kinds that values sets; chunk values stay, after the others, as the tree keeps them.
void Apply(qvx_CUtilSnkField *field, const Values &values) {
  std::vector<std::int32_t> ints;
  std::vector<double> floats;
  std::vector<qvx_CUtilStr> strs;
  std::vector<qvx_CUtilPtr<qvx_CUtilSnkChunk>> chunks;
  for (int k = 0; k < field->GetIntCnt(); ++k) ints.push_back(field->GetIntAt(k));
  for (int k = 0; k < field->GetFloatCnt(); ++k) floats.push_back(field->GetFloatAt(k));
  for (int k = 0; k < field->GetStrCnt(); ++k) strs.push_back(field->GetStrAt(k));
  // The counted pointers keep the chunk values alive while the field is empty.
  for (int k = 0; k < field->GetChunkCnt(); ++k) chunks.emplace_back(field->GetChunkAt(k));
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
  // The order of the two infos matters: the field's own info comes first and gives the location,
  // and the path comes second as the text's [1].
  qvx_CUtilMsg msg("editor/prop/editor_prop.cut_field",
                   "The field \"[1]\" is not shown whole (the document is too large for the form to show every "
                   "value), so it cannot be edited here: the values not shown would be lost. Edit it in its file.");
  msg.AddInfo(field->GetInfo());
  msg.AddInfo(qvx_CUtilStr(path.data(), static_cast<int>(path.size())));
  return qvx_EditorStdOf(msg.FormatReport(qvx_UtilMsgSevError));
}

}  // namespace

qvx_CEditorGenericProp::qvx_CEditorGenericProp() : m_initCnt(0), m_env(nullptr) {}

qvx_CEditorGenericProp::~qvx_CEditorGenericProp() {}

bool qvx_CEditorGenericProp::Init(qvx_CGuiInterfEnv *env, qvx_CUtilSnkChunk *param) {
  ++m_initCnt;
  m_env = env;
  m_param = param;
  // Cleared before the null check, so that an Init without a parameter does not keep the layout or
  // error of the one before.
  m_layout.clear();
  m_error.clear();
  if (!param) return true;
  const qvx_CUtilPtr<qvx_CEditorMsgHandler> collect(new qvx_CEditorMsgHandler(nullptr));
  qvx_CUtilSnkExtract extract;
  extract.Assign(collect.Get(), param);
  m_layout = qvx_EditorStdOf(extract.ExtractStr("layout", false, qvx_CUtilStr()));
  // Comes after "layout" is extracted, so that only the other keys count as unknown.
  extract.CheckForUnknown();
  if (collect->GetRecords().empty()) return true;
  // Only the first record is kept, even when the parameter has several errors.
  m_error = qvx_EditorStdOf(collect->GetRecords()[0].msg.FormatReport(qvx_UtilMsgSevError));
  return false;
}

// Uses a new writer for each call, so the cut is measured afresh; IsCut means something only after
// Chunk has run.
nlohmann::ordered_json qvx_CEditorGenericProp::Form(const qvx_CUtilSnkChunk *doc) const {
  qvx_CEditorSnkJson tree;
  nlohmann::ordered_json root = tree.Chunk(doc);
  nlohmann::ordered_json form = {{"layout", m_layout}, {"fields", std::move(root["fields"])}};
  if (root.contains("fields_left_out")) form["fields_left_out"] = root["fields_left_out"];
  if (tree.IsCut()) form["truncated"] = true;
  if (!m_error.empty()) form["error"] = m_error;
  return form;
}

// Errors are gathered over the whole list instead of stopping at the first, so the page can mark
// each wrong field at once. Edits that name no field share one entry, and a second error for the
// same path replaces the first.
bool qvx_CEditorGenericProp::ApplyEdits(qvx_CUtilSnkChunk *doc, const nlohmann::json &edits,
                                        nlohmann::ordered_json &errors) const {
  errors = nlohmann::ordered_json::object();
  if (!edits.is_array()) {
    errors[""] = "The edits are not a list.";
    return false;
  }
  // The form showed the document as far as this cut; a field it did not show whole keeps its values.
  qvx_CEditorSnkJson shown;
  // The JSON is thrown away; only the writer's record of what it cut is used below.
  shown.Chunk(doc);
  // Holds counted references to the fields found, together with their checked values, until all
  // edits have been looked at.
  std::vector<std::pair<qvx_CUtilPtr<qvx_CUtilSnkField>, Values>> planned;
  for (const nlohmann::json &edit : edits) {
    if (!edit.is_object() || !edit.contains("field") || !edit["field"].is_string()) {
      errors[""] = "An edit names no field.";
      continue;
    }
    const std::string path = edit["field"].get<std::string>();
    const qvx_CUtilPtr<qvx_CEditorMsgHandler> quiet(new qvx_CEditorMsgHandler(nullptr));
    const qvx_CUtilPtr<qvx_CUtilSnkField> field = qvx_CUtilSnkAccessTree::AccessFieldVal(
        quiet.Get(), "", doc, qvx_CUtilStr(path.data(), static_cast<int>(path.size())), true, false);
    Values values;
    std::string error;
    // The cut test comes before the values are read, so a field not shown whole gets that error
    // even if its values are malformed too.
    if (!field)
      errors[path] = "The document has no field \"" + path + "\".";
    else if (shown.IsCut(field.Get()))
      errors[path] = CutFieldError(field.Get(), path);
    else if (!ReadValues(edit, values, error))
      errors[path] = error;
    else
      planned.emplace_back(field, std::move(values));
  }
  if (!errors.empty()) return false;
  // Runs in the order of the list, and Apply rereads the field each time. Two edits of one field
  // therefore add up when they give different kinds, and the later one wins when they give the
  // same kind.
  for (const auto &plan : planned) Apply(plan.first.Get(), plan.second);
  return true;
}
