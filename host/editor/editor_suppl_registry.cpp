#include "editor/editor_suppl_registry.h"

qvx_CEditorSupplRegistry::qvx_CEditorSupplRegistry() {}

qvx_CEditorSupplRegistry::~qvx_CEditorSupplRegistry() {}

void qvx_CEditorSupplRegistry::Register(const std::string &ident, qvx_CCompSuppl *suppl) {
  if (suppl)
    m_entries[ident] = suppl;
  else
    m_entries.erase(ident);
}

qvx_CCompSuppl *qvx_CEditorSupplRegistry::GetSuppl(const std::string &ident) const {
  const auto found = m_entries.find(ident);
  return found == m_entries.end() ? nullptr : found->second.Get();
}

void qvx_CEditorSupplRegistry::RemoveAll() {
  // Moved out first: a supplier's destructor may reach back into the registry.
  std::map<std::string, qvx_CUtilPtr<qvx_CCompSuppl>> entries;
  entries.swap(m_entries);
}

qvx_CUtilPtr<qvx_CCompObj> qvx_CEditorSupplRegistry::CreateObj(qvx_CUtilMsgHandler *handler, const qvx_CUtilStr &info,
                                                               const qvx_CUtilStr &ident,
                                                               const qvx_CUtilStr &version) {
  // Held for the call, so that the supplier stays alive if the creation changes the registry.
  const qvx_CUtilPtr<qvx_CCompSuppl> suppl = GetSuppl(std::string(ident.GetStr(), static_cast<std::size_t>(ident.GetLen())));
  if (!suppl) {
    qvx_CompSupplUnknownIdent(handler, info, ident);
    return nullptr;
  }
  return suppl->CreateObj(handler, info, ident, version);
}
