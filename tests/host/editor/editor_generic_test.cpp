// The host's generic node and property editor and their supplier.

#include <gtest/gtest.h>

#include "editor/node/editor_node.h"
#include "editor/prop/editor_prop.h"
#include "editor/editor_generic_suppl.h"
#include "editor/editor_msg_handler.h"
#include "quorvex_gui_interf/gui_interf_env.h"

namespace {

// Checks the supplier and the two components it makes, from making them by version and ident,
// through casts between interface and class, to what Init records. Components made through Create
// come from the fixture's supplier, and refusals land in its handler, where the tests read them
// back as records. The Init tests make their components directly and use reference counts to see
// who holds the parameter chunk. DummyEnv answers null or empty throughout, since the tests only
// compare its address.
class DummyEnv : public qvx_CGuiInterfEnv {
 public:
  qvx_CUtilMsgHandler *GetMsgHandler() override { return nullptr; }
  qvx_CCompSuppl *GetCompSuppl() override { return nullptr; }
  qvx_CUtilStr GetProjectFolder() override { return qvx_CUtilStr(); }
  qvx_CGuiInterfResFinder *GetResFinder() override { return nullptr; }
};

// GoogleTest builds a new fixture for each test, so the handler starts without records and a test
// can expect an exact count.
class EditorGeneric : public ::testing::Test {
 protected:
  // The location given here is the one a refusal must carry, as the version test checks. The
  // default version is the one the supplier accepts; a test passes another to be refused.
  qvx_CUtilPtr<qvx_CCompObj> Create(const char *ident, const char *version = "quorvex_c164x12u") {
    return suppl->CreateObj(handler.Get(), "cfg.snk:2:7", ident, version);
  }

  qvx_CUtilPtr<qvx_CEditorMsgHandler> handler{new qvx_CEditorMsgHandler(nullptr)};
  qvx_CUtilPtr<qvx_CEditorGenericSuppl> suppl{new qvx_CEditorGenericSuppl};
  // Components keep this address without owning it. The tests' own pointers are locals of the test
  // body, so they go before the fixture does.
  DummyEnv env;
};

TEST_F(EditorGeneric, EachIdentMakesANewComponentOfItsInterfaceOnly) {
  qvx_CUtilPtr<qvx_CCompObj> node = Create("node_generic");
  qvx_CUtilPtr<qvx_CCompObj> node2 = Create("node_generic");
  qvx_CUtilPtr<qvx_CCompObj> prop = Create("prop_generic");
  // Stops the test here on a null pointer, since the lines below dereference all three.
  ASSERT_TRUE(node && node2 && prop);
  EXPECT_NE(node.Get(), node2.Get());
  // The returned pointer is the sole owner; a higher count would mean that the supplier kept a
  // reference.
  EXPECT_EQ(node->GetRefCnt(), 1);
  EXPECT_NE(node->RttiCast(&qvx_UtilRttiDesc_qvx_CGuiInterfNode), nullptr);
  EXPECT_EQ(node->RttiCast(&qvx_UtilRttiDesc_qvx_CGuiInterfProp), nullptr);
  EXPECT_NE(prop->RttiCast(&qvx_UtilRttiDesc_qvx_CGuiInterfProp), nullptr);
  EXPECT_EQ(prop->RttiCast(&qvx_UtilRttiDesc_qvx_CGuiInterfNode), nullptr);
  EXPECT_TRUE(handler->GetRecords().empty());
}

// Another supplier's node or property editor: only the interface, none of the host's own.
class ForeignNode : public qvx_CGuiInterfNode {
 public:
  // Returns true without touching its arguments, as these tests only need an object that has the
  // interface.
  bool Init(const qvx_CUtilStr &, qvx_CGuiInterfEnv *, qvx_CUtilSnkChunk *) override { return true; }
};
class ForeignProp : public qvx_CGuiInterfProp {
 public:
  bool Init(qvx_CGuiInterfEnv *, qvx_CUtilSnkChunk *) override { return true; }
};

// The server reaches the host's components from their interfaces through the host's type scheme:
// the component itself, at the address of its class, for the host's own; null for anyone else's.
TEST_F(EditorGeneric, TheHostsComponentsAreFoundBehindTheirInterfaces) {
  // Held by interface pointers, so the lookups below get nothing but the interface to go on.
  const qvx_CUtilPtr<qvx_CGuiInterfNode> node(new qvx_CEditorGenericNode);
  const qvx_CUtilPtr<qvx_CGuiInterfProp> prop(new qvx_CEditorGenericProp);
  qvx_CEditorGenericNode *genericNode = qvx_EditorGenericNodeOf(node.Get());
  qvx_CEditorGenericProp *genericProp = qvx_EditorGenericPropOf(prop.Get());
  // dynamic_cast gives the address the language itself finds, so a lookup that returned the object
  // at a wrong offset would fail here.
  EXPECT_EQ(genericNode, dynamic_cast<qvx_CEditorGenericNode *>(node.Get()));
  EXPECT_EQ(genericProp, dynamic_cast<qvx_CEditorGenericProp *>(prop.Get()));
  ASSERT_TRUE(genericNode && genericProp);
  EXPECT_EQ(prop->RttiCast(&qvx_UtilRttiDesc_qvx_CEditorGenericNode), nullptr);
  EXPECT_EQ(node->RttiCast(&qvx_UtilRttiDesc_qvx_CEditorGenericProp), nullptr);
  // Each keeps its interface's name, which reports of a component met in the wrong place give.
  EXPECT_STREQ(node->RttiTypeName(), "qvx_CGuiInterfNode");
  EXPECT_STREQ(prop->RttiTypeName(), "qvx_CGuiInterfProp");

  const qvx_CUtilPtr<qvx_CGuiInterfNode> foreignNode(new ForeignNode);
  const qvx_CUtilPtr<qvx_CGuiInterfProp> foreignProp(new ForeignProp);
  // Having the interface is not enough: a lookup that cast without asking the type scheme would
  // return a non-null pointer here.
  EXPECT_EQ(qvx_EditorGenericNodeOf(foreignNode.Get()), nullptr);
  EXPECT_EQ(qvx_EditorGenericPropOf(foreignProp.Get()), nullptr);
  EXPECT_EQ(qvx_EditorGenericNodeOf(nullptr), nullptr);
  EXPECT_EQ(qvx_EditorGenericPropOf(nullptr), nullptr);
}

TEST_F(EditorGeneric, WrongVersionIsReportedBeforeTheIdentIsLookedAt) {
  // One known and one unknown ident: both must give the version report, which shows that the
  // version is decided first.
  for (const char *ident : {"node_generic", "nonesuch"}) {
    // Drops the record of the pass before, so that the count of one holds for each ident.
    handler->Clear();
    EXPECT_TRUE(Create(ident, "quorvex_c164x11u").IsNull()) << ident;
    ASSERT_EQ(handler->GetRecords().size(), 1u) << ident;
    const qvx_CUtilMsg &msg = handler->GetRecords()[0].msg;
    EXPECT_EQ(msg.m_ident, "comp/comp_suppl.version_mismatch");
    EXPECT_EQ(msg.GetLocation(), "cfg.snk:2:7");
    EXPECT_EQ(msg.GetInfo(1), ident);
  }
}

TEST_F(EditorGeneric, UnknownIdentIsOneReport) {
  // A known ident with one letter more, so matching by prefix would wrongly accept it.
  EXPECT_TRUE(Create("node_generics").IsNull());
  ASSERT_EQ(handler->GetRecords().size(), 1u);
  EXPECT_EQ(handler->GetRecords()[0].msg.m_ident, "comp/comp_suppl.unknown_ident");
  EXPECT_EQ(handler->GetRecords()[0].msg.GetInfo(1), "node_generics");
}

TEST_F(EditorGeneric, NodeRecordsItsLatestInitAndHoldsTheParameterChunk) {
  qvx_CUtilPtr<qvx_CEditorGenericNode> node(new qvx_CEditorGenericNode);
  EXPECT_EQ(node->GetInitCnt(), 0);
  EXPECT_EQ(node->GetEnv(), nullptr);
  EXPECT_EQ(node->GetParam(), nullptr);

  qvx_CUtilPtr<qvx_CUtilSnkChunk> param(new qvx_CUtilSnkChunk);
  param->ObtainField("view")->AddStr("image");
  EXPECT_TRUE(node->Init("cfg.snk:4:1", &env, param.Get()));
  EXPECT_EQ(node->GetInitCnt(), 1);
  EXPECT_EQ(node->GetInfo(), "cfg.snk:4:1");
  EXPECT_EQ(node->GetEnv(), &env);
  EXPECT_EQ(node->GetParam(), param.Get());
  // One reference is the test's pointer, the other the node's.
  EXPECT_EQ(param->GetRefCnt(), 2);

  // Without a parameter there is no view: the node takes the call and keeps the error.
  EXPECT_FALSE(node->Init("", nullptr, nullptr));
  // A refused Init still counts and replaces all that the one before recorded, so the old chunk is
  // released.
  EXPECT_EQ(node->GetInitCnt(), 2);
  EXPECT_EQ(node->GetInfo(), "");
  EXPECT_EQ(node->GetEnv(), nullptr);
  EXPECT_EQ(node->GetParam(), nullptr);
  EXPECT_EQ(param->GetRefCnt(), 1);
}

TEST_F(EditorGeneric, PropRecordsItsLatestInitAndHoldsTheParameterChunk) {
  qvx_CUtilPtr<qvx_CEditorGenericProp> prop(new qvx_CEditorGenericProp);
  qvx_CUtilPtr<qvx_CUtilSnkChunk> param(new qvx_CUtilSnkChunk);
  // An empty chunk is enough here: unlike the node, the property needs no view.
  EXPECT_TRUE(prop->Init(&env, param.Get()));
  EXPECT_EQ(prop->GetInitCnt(), 1);
  EXPECT_EQ(prop->GetEnv(), &env);
  EXPECT_EQ(prop->GetParam(), param.Get());
  EXPECT_EQ(param->GetRefCnt(), 2);

  qvx_CUtilPtr<qvx_CUtilSnkChunk> other(new qvx_CUtilSnkChunk);
  EXPECT_TRUE(prop->Init(&env, other.Get()));
  EXPECT_EQ(prop->GetInitCnt(), 2);
  EXPECT_EQ(prop->GetParam(), other.Get());
  // The second Init let go of the first chunk, leaving only the test's reference.
  EXPECT_EQ(param->GetRefCnt(), 1);
  // Drops the only reference to the property, whose end must release the chunk it still held.
  prop = nullptr;
  EXPECT_EQ(other->GetRefCnt(), 1);
}

}  // namespace
