/*
 * Gives nodes and property editors their run-time types, each with a descriptor of its own that
 * RttiCast compares by address. A descriptor that does not match is handed to qvx_CCompObj.
 */
#include "quorvex_gui_interf/gui_interf_node.h"

const qvx_CUtilRttiDesc qvx_UtilRttiDesc_qvx_CGuiInterfNode("qvx_CGuiInterfNode");
const qvx_CUtilRttiDesc qvx_UtilRttiDesc_qvx_CGuiInterfProp("qvx_CGuiInterfProp");

qvx_CGuiInterfNode::qvx_CGuiInterfNode() {}

qvx_CGuiInterfNode::~qvx_CGuiInterfNode() {}

const char *qvx_CGuiInterfNode::RttiTypeName() const { return qvx_UtilRttiDesc_qvx_CGuiInterfNode.GetName(); }

void *qvx_CGuiInterfNode::RttiCast(const qvx_CUtilRttiDesc *desc) {
  if (desc == &qvx_UtilRttiDesc_qvx_CGuiInterfNode)
    return static_cast<void *>(static_cast<qvx_CGuiInterfNode *>(this));
  return qvx_CCompObj::RttiCast(desc);
}

qvx_CGuiInterfProp::qvx_CGuiInterfProp() {}

qvx_CGuiInterfProp::~qvx_CGuiInterfProp() {}

const char *qvx_CGuiInterfProp::RttiTypeName() const { return qvx_UtilRttiDesc_qvx_CGuiInterfProp.GetName(); }

void *qvx_CGuiInterfProp::RttiCast(const qvx_CUtilRttiDesc *desc) {
  if (desc == &qvx_UtilRttiDesc_qvx_CGuiInterfProp)
    return static_cast<void *>(static_cast<qvx_CGuiInterfProp *>(this));
  return qvx_CCompObj::RttiCast(desc);
}

// The destructor is virtual, so deleting through a qvx_CGuiInterfDep pointer runs the derived
// destructor too.
qvx_CGuiInterfDep::~qvx_CGuiInterfDep() {}
