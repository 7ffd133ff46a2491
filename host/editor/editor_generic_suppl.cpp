/*
 * Makes the host's two components in one pass: the version check, then the ident, then a counted
 * reference to a fresh object, or a report and null.
 */
#include "editor/editor_generic_suppl.h"

#include "editor/node/editor_node.h"
#include "editor/prop/editor_prop.h"

const char qvx_EditorCompVersion[] = "quorvex_c164x12u";
const char qvx_EditorGenericNodeIdent[] = "node_generic";
const char qvx_EditorGenericPropIdent[] = "prop_generic";

qvx_CEditorGenericSuppl::qvx_CEditorGenericSuppl() {}

qvx_CEditorGenericSuppl::~qvx_CEditorGenericSuppl() {}

qvx_CUtilPtr<qvx_CCompObj> qvx_CEditorGenericSuppl::CreateObj(qvx_CUtilMsgHandler *handler, const qvx_CUtilStr &info,
                                                              const qvx_CUtilStr &ident,
                                                              const qvx_CUtilStr &version) {
  if (!qvx_CompSupplCheckVersion(handler, info, ident, qvx_CUtilStr(qvx_EditorCompVersion), version)) return nullptr;
  // Plain new throws when memory runs out, so null from here means a refused version or an unknown
  // ident, both of them reported.
  if (ident == qvx_EditorGenericNodeIdent) return qvx_CUtilPtr<qvx_CCompObj>(new qvx_CEditorGenericNode);
  if (ident == qvx_EditorGenericPropIdent) return qvx_CUtilPtr<qvx_CCompObj>(new qvx_CEditorGenericProp);
  qvx_CompSupplUnknownIdent(handler, info, ident);
  return nullptr;
}
