// qvx_CEditorGenericSuppl: the host's own supplier, for its node and property editor components
// (node/editor_node.h, prop/editor_prop.h): qvx_EditorGenericNodeIdent ("node_generic") makes a
// qvx_CEditorGenericNode and qvx_EditorGenericPropIdent ("prop_generic") a
// qvx_CEditorGenericProp. It checks the requested version first
// (qvx_EditorCompVersion, "quorvex_c164x12u"): a mismatch is reported and answers null without
// looking at the ident. Any other ident is reported as unknown and answers null.
//
//   registry->Register(qvx_EditorGenericNodeIdent, genericSuppl.Get());
#pragma once

#include "quorvex_comp/comp_suppl.h"

// The component version the host's components are made in and every creation asks for.
extern const char qvx_EditorCompVersion[];
extern const char qvx_EditorGenericNodeIdent[];
extern const char qvx_EditorGenericPropIdent[];

class qvx_CEditorGenericSuppl : public qvx_CCompSuppl {
 public:
  qvx_CEditorGenericSuppl();
  ~qvx_CEditorGenericSuppl() override;

  qvx_CUtilPtr<qvx_CCompObj> CreateObj(qvx_CUtilMsgHandler *handler, const qvx_CUtilStr &info,
                                        const qvx_CUtilStr &ident, const qvx_CUtilStr &version) override;
};
