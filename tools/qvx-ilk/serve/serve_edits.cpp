/*
 * Turns the JSON edits of a save into changes of a document's tree in two passes. The first finds
 * the field of each edit, reads its values and plans them; the second applies the whole plan, and
 * is reached only when the first recorded no error. So one wrong edit keeps all the others from
 * taking effect.
 */
#include "serve_edits.h"

#include <cstdint>
#include <limits>
#include <string>

#include "editor/prop/editor_prop_edits.h"

namespace {

// The values an edit gives, or an error naming the first that is wrong.
bool ReadValues(const nlohmann::json &edit, qvx_CEditorPropValues &values, std::string &error) {
  if (edit.contains("ints")) {
    // Set even when the list is empty, so that "ints": [] can be told from an edit without the
    // key.
    values.setInts = true;
    if (!edit["ints"].is_array()) return error = "\"ints\" is not a list.", false;
    for (const nlohmann::json &v : edit["ints"]) {
      std::int32_t i = 0;
      double f = 0;
      // The value is compared as 64 bits before it is narrowed: 3000000000 is past the limit
      // 2147483647 and is no string either, so it ends as the error. A JSON 1.0 is not an integer
      // here and ends there too.
      if (v.is_number_integer() && v.get<std::int64_t>() >= std::numeric_limits<std::int32_t>::min() &&
          v.get<std::int64_t>() <= std::numeric_limits<std::int32_t>::max())
        i = static_cast<std::int32_t>(v.get<std::int64_t>());
      else if (!(v.is_string() && qvx_EditorReadNumber(v.get<std::string>(), false, i, f)))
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
      else if (!(v.is_string() && qvx_EditorReadNumber(v.get<std::string>(), true, i, f)))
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

}  // namespace

bool qvx_ServeApplyEdits(qvx_CUtilSnkChunk *doc, const nlohmann::json &edits, nlohmann::ordered_json &errors) {
  errors = nlohmann::ordered_json::object();
  if (!edits.is_array()) {
    errors[""] = "The edits are not a list.";
    return false;
  }
  qvx_CEditorPropEdits planned(doc);
  for (const nlohmann::json &edit : edits) {
    // The loop goes on after a wrong edit, so that one answer tells of the others as well. Edits
    // without a field share the key "" and so make one entry.
    if (!edit.is_object() || !edit.contains("field") || !edit["field"].is_string()) {
      errors[""] = "An edit names no field.";
      continue;
    }
    const std::string path = edit["field"].get<std::string>();
    qvx_CEditorPropValues values;
    std::string error;
    const qvx_CUtilPtr<qvx_CUtilSnkField> field = planned.Find(path, error);
    // Errors are keyed by path: a path that fails twice keeps its first place in the answer, with
    // the later text.
    if (!field)
      errors[path] = error;
    else if (!ReadValues(edit, values, error))
      errors[path] = error;
    else
      planned.Plan(field.Get(), std::move(values));
  }
  if (!errors.empty()) return false;
  planned.Apply();
  return true;
}
