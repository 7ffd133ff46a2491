/*
 * Holds the neutral base behaviour of an ilk, so that a derived class overrides only the slots it
 * supports. The Can, Has and Allow queries answer false, which agrees with the null or empty
 * answers of the slots they stand beside. Type queries try this class first and then the component
 * base.
 */
#include "quorvex_gui_interf/gui_interf_ilk.h"

#include "quorvex_gui_interf/gui_interf_node.h"

const qvx_CUtilRttiDesc qvx_UtilRttiDesc_qvx_CGuiInterfIlk("qvx_CGuiInterfIlk");

qvx_CGuiInterfIlk::qvx_CGuiInterfIlk() {}

qvx_CGuiInterfIlk::~qvx_CGuiInterfIlk() {}

qvx_CUtilPtr<qvx_CGuiInterfIlk> qvx_CGuiInterfIlk::DetectByChunk(qvx_CUtilSnkChunk *) { return nullptr; }

// The array gets this object and nothing below it, so an ilk that groups others has to override
// this to pass the call on.
void qvx_CGuiInterfIlk::CollectIlkArray(qvx_CUtilPtrArray<qvx_CGuiInterfIlk> &array) { array.InsertBack(this); }

qvx_CUtilStr qvx_CGuiInterfIlk::GetDesc() { return qvx_CUtilStr(); }

void qvx_CGuiInterfIlk::GetIcon(qvx_CUtilStr &icon, qvx_CUtilStr &info) {
  // Both outputs are cleared, so values from an earlier call do not stay behind.
  icon = qvx_CUtilStr();
  info = qvx_CUtilStr();
}

bool qvx_CGuiInterfIlk::HasChunkName() { return false; }

qvx_CUtilStr qvx_CGuiInterfIlk::GetChunkName(qvx_CUtilSnkChunk *) { return qvx_CUtilStr(); }

void qvx_CGuiInterfIlk::SetChunkName(qvx_CUtilSnkChunk *, const qvx_CUtilStr &) {}

qvx_CUtilPtr<qvx_CGuiInterfNode> qvx_CGuiInterfIlk::CreateNode() { return nullptr; }

qvx_CGuiInterfDep *qvx_CGuiInterfIlk::CreateEdit() { return nullptr; }

qvx_CUtilPtr<qvx_CGuiInterfProp> qvx_CGuiInterfIlk::CreateProp() { return nullptr; }

bool qvx_CGuiInterfIlk::CanCreateNewChunk() { return false; }

qvx_CUtilPtr<qvx_CUtilSnkChunk> qvx_CGuiInterfIlk::CreateNewChunk() { return nullptr; }

bool qvx_CGuiInterfIlk::AllowEditAs() { return false; }

bool qvx_CGuiInterfIlk::CanCreateNewFile() { return false; }

void qvx_CGuiInterfIlk::CreateNewFile(const qvx_CUtilStr &) {}

qvx_CUtilStr qvx_CGuiInterfIlk::GetDefaultNewName() { return qvx_CUtilStr(); }

void qvx_CGuiInterfIlk::SelfTest(qvx_CUtilSet<qvx_CUtilStr> &) {}

const char *qvx_CGuiInterfIlk::RttiTypeName() const { return qvx_UtilRttiDesc_qvx_CGuiInterfIlk.GetName(); }

void *qvx_CGuiInterfIlk::RttiCast(const qvx_CUtilRttiDesc *desc) {
  if (desc == &qvx_UtilRttiDesc_qvx_CGuiInterfIlk)
    return static_cast<void *>(static_cast<qvx_CGuiInterfIlk *>(this));
  // A descriptor that is not this class's own is left to the component base to decide.
  return qvx_CCompObj::RttiCast(desc);
}
