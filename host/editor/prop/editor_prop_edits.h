// qvx_CEditorPropEdits: the edits made in a property editor's form (editor_prop.h), checked one
// by one against a document's tree and then applied together, or not at all.
//
//   qvx_CEditorPropEdits edits(doc);
//   std::string error;
//   if (const qvx_CUtilPtr<qvx_CUtilSnkField> field = edits.Find("entities[1]/position", error))
//     edits.Plan(field.Get(), values);      // else error says why the field cannot be edited
//   ...
//   if (every edit was taken) edits.Apply();
//
// Find(path, error): the field at path (a field path as util_snk_access.h reads it) that an edit
// may replace, or null with error set: the document has no such field, or the form did not show
// it whole (a tree cut short as editor_snk_tree.h cuts it), whatever the edit gives, since the
// values not shown would be lost; that error is located at the field. Nothing is reported.
//
// Plan(field, values) keeps an edit of a field that Find answered; Apply replaces, in each
// planned field, the kinds of values that the edit sets (a kind it leaves out keeps its values,
// and chunk values always stay, after the others as the tree keeps them). doc changes only in
// Apply. Strings hold no zero character (the caller refuses one as it reads the edit).
//
// qvx_EditorReadNumber(text, wantFloat, intVal, floatVal): the one number that text reads as in
// the text format ("8", "0x1F", "-inf"), or false. An int reads as an int, and also as a float
// when wantFloat; a float only as a float.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "editor/editor_snk_tree.h"
#include "quorvex_util/util_ptr.h"
#include "quorvex_util/util_snk_chunk.h"

struct qvx_CEditorPropValues {
  bool setInts = false;
  bool setFloats = false;
  bool setStrs = false;
  std::vector<std::int32_t> ints;
  std::vector<double> floats;
  std::vector<std::string> strs;
};

class qvx_CEditorPropEdits {
 public:
  explicit qvx_CEditorPropEdits(qvx_CUtilSnkChunk *doc);

  qvx_CUtilPtr<qvx_CUtilSnkField> Find(const std::string &path, std::string &error) const;
  void Plan(qvx_CUtilSnkField *field, qvx_CEditorPropValues values);
  void Apply() const;

 private:
  qvx_CUtilPtr<qvx_CUtilSnkChunk> m_doc;
  qvx_CEditorSnkTree m_shown;  // the tree as the form showed it
  std::vector<std::pair<qvx_CUtilPtr<qvx_CUtilSnkField>, qvx_CEditorPropValues>> m_planned;
};

bool qvx_EditorReadNumber(const std::string &text, bool wantFloat, std::int32_t &intVal, double &floatVal);
