// qvx_CEditorGenericProp: the host's property editor component ("prop_generic"): a snk
// document's fields as a form, and the edits made in it applied to the document's tree.
//
//   prop_param = { layout = "level" }      # optional; names the form's layout for the page
//
// Init records its arguments (the last Init replaces what the one before recorded) and checks
// the parameter, which may be null: a malformed "layout" or any other key is a located error
// kept for the panel (GetError), not reported. Init answers whether the parameter was taken.
// The environment is kept as a plain pointer, for display and comparison only.
//
// Form(doc): {"layout": L, "fields": ...} with the document's tree as editor_snk_json.h writes
// it, and "error" when the parameter was malformed. A tree cut short adds "truncated": true, and
// "fields_left_out": K when fields of the document's top chunk are not shown.
//
// ApplyEdits(doc, edits, errors): edits is a JSON array of
//   {"field": PATH, "ints": [N...], "floats": [TEXT...], "strs": [TEXT...]}
// each replacing the values of those kinds of the field at PATH (a field path as
// util_snk_access.h reads it: "entities[1]/position"); a kind that the edit leaves out keeps its
// values, and chunk values always stay. Ints are JSON integers or their text; floats are text
// in the text format's syntax ("0.5", "-inf"; an int's text is taken as that float), or JSON
// numbers. Every edit is checked before any is applied: when one is wrong, errors gets one
// entry per wrong field ({PATH: TEXT}, the text naming the value), doc is left as it was and
// the answer is false. A field that the form did not show whole (a cut tree) is wrong whatever
// the edit gives: its located error says so, since the values not shown would be lost.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include "quorvex_gui_interf/gui_interf_env.h"
#include "quorvex_gui_interf/gui_interf_node.h"
#include "quorvex_util/util_ptr.h"
#include "quorvex_util/util_snk_chunk.h"

class qvx_CEditorGenericProp : public qvx_CGuiInterfProp {
 public:
  qvx_CEditorGenericProp();
  ~qvx_CEditorGenericProp() override;
  bool Init(qvx_CGuiInterfEnv *env, qvx_CUtilSnkChunk *param) override;

  int GetInitCnt() const { return m_initCnt; }
  qvx_CGuiInterfEnv *GetEnv() const { return m_env; }
  qvx_CUtilSnkChunk *GetParam() const { return m_param.Get(); }
  const std::string &GetLayout() const { return m_layout; }
  const std::string &GetError() const { return m_error; }

  nlohmann::ordered_json Form(const qvx_CUtilSnkChunk *doc) const;
  bool ApplyEdits(qvx_CUtilSnkChunk *doc, const nlohmann::json &edits, nlohmann::ordered_json &errors) const;

 private:
  int m_initCnt;
  qvx_CGuiInterfEnv *m_env;
  qvx_CUtilPtr<qvx_CUtilSnkChunk> m_param;
  std::string m_layout;
  std::string m_error;
};
