// qvx_CEditorSupplRegistry: the environment's supplier, a registry that maps each ident to the
// supplier that creates it (a loaded module's supplier for the module's idents, the host's own
// supplier for the generic components).
//
// CreateObj forwards the request unchanged, version included, to the supplier registered for the
// ident: that supplier checks the version itself. An ident nobody registered is reported
// (qvx_CompSupplUnknownIdent) and answers null. The registry holds one counted reference to each
// registered supplier; RemoveAll drops them all, which must happen before a module whose
// suppliers are registered is unloaded, since their code lives in it.
//
//   qvx_CUtilPtr<qvx_CEditorSupplRegistry> registry(new qvx_CEditorSupplRegistry);
//   registry->Register("ilk_path", moduleSuppl.Get());
#pragma once

#include <map>
#include <string>

#include "quorvex_comp/comp_suppl.h"

class qvx_CEditorSupplRegistry : public qvx_CCompSuppl {
 public:
  qvx_CEditorSupplRegistry();
  ~qvx_CEditorSupplRegistry() override;

  // Makes suppl the creator of ident, replacing whatever was registered for it before; a null
  // suppl removes the entry.
  void Register(const std::string &ident, qvx_CCompSuppl *suppl);
  // The supplier registered for ident, or null.
  qvx_CCompSuppl *GetSuppl(const std::string &ident) const;
  int GetCnt() const { return static_cast<int>(m_entries.size()); }
  void RemoveAll();

  qvx_CUtilPtr<qvx_CCompObj> CreateObj(qvx_CUtilMsgHandler *handler, const qvx_CUtilStr &info,
                                        const qvx_CUtilStr &ident, const qvx_CUtilStr &version) override;

 private:
  std::map<std::string, qvx_CUtilPtr<qvx_CCompSuppl>> m_entries;
};
