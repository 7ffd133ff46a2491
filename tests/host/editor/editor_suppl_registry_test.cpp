// The environment's registry supplier: forwarding by ident, unknown idents, removal.

#include <gtest/gtest.h>

#include <string>

#include "editor/editor_msg_handler.h"
#include "editor/editor_suppl_registry.h"

namespace {

// Records every request and answers a new component.
class RecordingSuppl : public qvx_CCompSuppl {
 public:
  // Keeps what it was given so that a test can compare it after the call. The new component's only
  // reference goes to the caller, which is what lets a test expect a count of 1.
  qvx_CUtilPtr<qvx_CCompObj> CreateObj(qvx_CUtilMsgHandler *handler, const qvx_CUtilStr &info,
                                        const qvx_CUtilStr &ident, const qvx_CUtilStr &version) override {
    ++calls;
    lastHandler = handler;
    lastInfo = info;
    lastIdent = ident;
    lastVersion = version;
    return qvx_CUtilPtr<qvx_CCompObj>(new qvx_CCompObj);
  }

  int calls = 0;
  // A plain pointer that holds no reference; it is only compared, never followed.
  qvx_CUtilMsgHandler *lastHandler = nullptr;
  qvx_CUtilStr lastInfo, lastIdent, lastVersion;
};

class EditorSupplRegistry : public ::testing::Test {
 protected:
  qvx_CUtilPtr<qvx_CEditorMsgHandler> handler{new qvx_CEditorMsgHandler(nullptr)};
  // The fixture holds one reference to each supplier, so a count of 1 means that the registry
  // holds none.
  qvx_CUtilPtr<RecordingSuppl> first{new RecordingSuppl};
  qvx_CUtilPtr<RecordingSuppl> second{new RecordingSuppl};
  // Declared last and so destroyed first, while the suppliers it may still refer to are alive.
  qvx_CUtilPtr<qvx_CEditorSupplRegistry> registry{new qvx_CEditorSupplRegistry};
};

TEST_F(EditorSupplRegistry, ForwardsEachIdentUnchangedToItsOwnSupplier) {
  registry->Register("ilk_path", first.Get());
  registry->Register("ilk_snk", first.Get());
  registry->Register("node_generic", second.Get());

  // A version the registry has no opinion on: the target checks it, so it passes unchanged.
  qvx_CUtilPtr<qvx_CCompObj> a = registry->CreateObj(handler.Get(), "cfg.snk:3:9", "ilk_snk", "v_other");
  // A null handler is passed on as it is; a known ident needs no report.
  qvx_CUtilPtr<qvx_CCompObj> b = registry->CreateObj(nullptr, "", "node_generic", "quorvex_c164x12u");
  ASSERT_TRUE(a && b);
  // The caller's reference is the only one, so the registry does not keep the components that pass
  // through it.
  EXPECT_EQ(a->GetRefCnt(), 1);
  EXPECT_EQ(first->calls, 1);
  EXPECT_EQ(first->lastHandler, handler.Get());
  EXPECT_EQ(first->lastInfo, "cfg.snk:3:9");
  EXPECT_EQ(first->lastIdent, "ilk_snk");
  EXPECT_EQ(first->lastVersion, "v_other");
  EXPECT_EQ(second->calls, 1);
  // The field starts out null, so this says something only because calls is 1 above.
  EXPECT_EQ(second->lastHandler, nullptr);
  EXPECT_EQ(second->lastIdent, "node_generic");
  EXPECT_TRUE(handler->GetRecords().empty());
}

TEST_F(EditorSupplRegistry, UnknownIdentIsOneReportAndNull) {
  registry->Register("ilk_path", first.Get());
  // Case, a prefix and the empty ident are all different idents.
  for (const char *ident : {"ilk_pathx", "ILK_PATH", "ilk_", ""}) {
    // Cleared for each ident, so that the single record expected below belongs to this one.
    handler->Clear();
    EXPECT_TRUE(registry->CreateObj(handler.Get(), "cfg.snk:5:1", ident, "quorvex_c164x12u").IsNull()) << ident;
    ASSERT_EQ(handler->GetRecords().size(), 1u) << ident;
    const qvx_CEditorMsgHandler::Record &record = handler->GetRecords()[0];
    EXPECT_EQ(record.severity, qvx_UtilMsgSevError);
    EXPECT_EQ(record.msg.m_ident, "comp/comp_suppl.unknown_ident");
    EXPECT_EQ(record.msg.GetLocation(), "cfg.snk:5:1");
    EXPECT_EQ(record.msg.GetInfo(1), ident);
  }
  // None of the near matches reached the supplier: idents are compared whole and with their case.
  EXPECT_EQ(first->calls, 0);
}

TEST_F(EditorSupplRegistry, RegisteringAgainReplacesAndNullRemoves) {
  registry->Register("ilk_path", first.Get());
  registry->Register("ilk_path", second.Get());
  // The second registration took the place of the first under the same ident, so there is still
  // one entry.
  EXPECT_EQ(registry->GetCnt(), 1);
  // Back to the fixture's own reference: replacing an entry releases the supplier it held.
  EXPECT_EQ(first->GetRefCnt(), 1);
  EXPECT_TRUE(registry->CreateObj(handler.Get(), "", "ilk_path", "quorvex_c164x12u"));
  EXPECT_EQ(first->calls, 0);
  EXPECT_EQ(second->calls, 1);

  // Registering null removes the entry and its reference, so a later lookup answers null just as
  // for an ident that was never there.
  registry->Register("ilk_path", nullptr);
  EXPECT_EQ(registry->GetSuppl("ilk_path"), nullptr);
  EXPECT_EQ(second->GetRefCnt(), 1);
}

TEST_F(EditorSupplRegistry, RemoveAllDropsEveryReferenceAndForgetsEveryIdent) {
  registry->Register("ilk_path", first.Get());
  registry->Register("ilk_multi", first.Get());
  registry->Register("prop_generic", second.Get());
  // One reference from the fixture and one for each of the two idents, 3 in all: the registry
  // holds a supplier once per entry, not once per supplier.
  EXPECT_EQ(first->GetRefCnt(), 3);
  EXPECT_EQ(registry->GetSuppl("prop_generic"), second.Get());

  registry->RemoveAll();
  EXPECT_EQ(registry->GetCnt(), 0);
  EXPECT_EQ(first->GetRefCnt(), 1);
  EXPECT_EQ(second->GetRefCnt(), 1);
  // After removal the ident is treated like any unknown one, with a null result and a report.
  EXPECT_TRUE(registry->CreateObj(handler.Get(), "", "ilk_path", "quorvex_c164x12u").IsNull());
  EXPECT_EQ(handler->GetCntOf("comp/comp_suppl.unknown_ident"), 1);
}

// A supplier that drops the registry's entries while it creates: the registry keeps it alive
// for the call.
class SelfRemovingSuppl : public qvx_CCompSuppl {
 public:
  explicit SelfRemovingSuppl(qvx_CEditorSupplRegistry *registry) : m_registry(registry) {}
  qvx_CUtilPtr<qvx_CCompObj> CreateObj(qvx_CUtilMsgHandler *, const qvx_CUtilStr &, const qvx_CUtilStr &,
                                        const qvx_CUtilStr &) override {
    // This drops the very entry through which the call came, and with it the registry's stored
    // reference to this object, while the method is still running.
    m_registry->RemoveAll();
    return qvx_CUtilPtr<qvx_CCompObj>(new qvx_CCompObj);
  }

 private:
  // Holds no reference. A counted one would form a cycle, as the registry already holds a
  // reference to the supplier.
  qvx_CEditorSupplRegistry *m_registry;
};

TEST_F(EditorSupplRegistry, SupplierStaysAliveWhenTheRegistryChangesDuringItsCall) {
  qvx_CUtilPtr<SelfRemovingSuppl> suppl(new SelfRemovingSuppl(registry.Get()));
  registry->Register("ilk_multi", suppl.Get());
  suppl = nullptr;  // the registry holds the only reference
  // Without the registry's own hold the supplier would be destroyed inside its own call (a
  // use after free under the sanitizers).
  qvx_CUtilPtr<qvx_CCompObj> obj = registry->CreateObj(handler.Get(), "", "ilk_multi", "quorvex_c164x12u");
  // The component still arrives although its entry is gone by the time the call returns.
  EXPECT_TRUE(obj);
  EXPECT_EQ(registry->GetCnt(), 0);
}

}  // namespace
