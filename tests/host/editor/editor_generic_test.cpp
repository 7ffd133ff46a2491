// The host's generic node and property editor and their supplier.

#include <gtest/gtest.h>

#include "editor/node/editor_node.h"
#include "editor/prop/editor_prop.h"
#include "editor/editor_generic_suppl.h"
#include "editor/editor_msg_handler.h"
#include "quorvex_gui_interf/gui_interf_env.h"

namespace {

// The tests compare its address with what a component recorded; its answers are all null or empty.
class DummyEnv : public qvx_CGuiInterfEnv {
 public:
  qvx_CUtilMsgHandler *GetMsgHandler() override { return nullptr; }
  qvx_CCompSuppl *GetCompSuppl() override { return nullptr; }
  qvx_CUtilStr GetProjectFolder() override { return qvx_CUtilStr(); }
  qvx_CGuiInterfResFinder *GetResFinder() override { return nullptr; }
};

class EditorGeneric : public ::testing::Test {
 protected:
  // The default version is the one the supplier accepts, so a test names a version just to have it
  // refused.
  qvx_CUtilPtr<qvx_CCompObj> Create(const char *ident, const char *version = "quorvex_c164x12u") {
    return suppl->CreateObj(handler.Get(), "cfg.snk:2:7", ident, version);
  }

  qvx_CUtilPtr<qvx_CEditorMsgHandler> handler{new qvx_CEditorMsgHandler(nullptr)};
  qvx_CUtilPtr<qvx_CEditorGenericSuppl> suppl{new qvx_CEditorGenericSuppl};
  DummyEnv env;
};

TEST_F(EditorGeneric, EachIdentMakesANewComponentOfItsInterfaceOnly) {
  qvx_CUtilPtr<qvx_CCompObj> node = Create("node_generic");
  qvx_CUtilPtr<qvx_CCompObj> node2 = Create("node_generic");
  qvx_CUtilPtr<qvx_CCompObj> prop = Create("prop_generic");
  ASSERT_TRUE(node && node2 && prop);
  EXPECT_NE(node.Get(), node2.Get());
  // The returned pointer is the sole holder: the supplier keeps no reference to what it makes.
  EXPECT_EQ(node->GetRefCnt(), 1);
  EXPECT_NE(node->RttiCast(&qvx_UtilRttiDesc_qvx_CGuiInterfNode), nullptr);
  EXPECT_EQ(node->RttiCast(&qvx_UtilRttiDesc_qvx_CGuiInterfProp), nullptr);
  EXPECT_NE(prop->RttiCast(&qvx_UtilRttiDesc_qvx_CGuiInterfProp), nullptr);
  EXPECT_EQ(prop->RttiCast(&qvx_UtilRttiDesc_qvx_CGuiInterfNode), nullptr);
  // The descriptors above tell the interface; the dynamic casts tell that the host's own classes
  // stand behind it.
  EXPECT_NE(dynamic_cast<qvx_CEditorGenericNode *>(node.Get()), nullptr);
  EXPECT_NE(dynamic_cast<qvx_CEditorGenericProp *>(prop.Get()), nullptr);
  EXPECT_TRUE(handler->GetRecords().empty());
}

TEST_F(EditorGeneric, WrongVersionIsReportedBeforeTheIdentIsLookedAt) {
  // The second ident is wrong as well as the version. Its single report is still the mismatch,
  // which shows that the version is checked first and ends the call.
  for (const char *ident : {"node_generic", "nonesuch"}) {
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
  // A known ident with one letter more, which a match by prefix would let through.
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
  // The view is what lets Init answer true; the call without a parameter further down answers
  // false.
  param->ObtainField("view")->AddStr("image");
  EXPECT_TRUE(node->Init("cfg.snk:4:1", &env, param.Get()));
  EXPECT_EQ(node->GetInitCnt(), 1);
  EXPECT_EQ(node->GetInfo(), "cfg.snk:4:1");
  EXPECT_EQ(node->GetEnv(), &env);
  EXPECT_EQ(node->GetParam(), param.Get());
  // One reference is the test's and one the node's: the chunk is shared, not copied.
  EXPECT_EQ(param->GetRefCnt(), 2);

  // Without a parameter there is no view: the node takes the call and keeps the error.
  EXPECT_FALSE(node->Init("", nullptr, nullptr));
  // A failed Init still counts and still replaces what was recorded, so nothing of the first call
  // lingers and its chunk is released.
  EXPECT_EQ(node->GetInitCnt(), 2);
  EXPECT_EQ(node->GetInfo(), "");
  EXPECT_EQ(node->GetEnv(), nullptr);
  EXPECT_EQ(node->GetParam(), nullptr);
  EXPECT_EQ(param->GetRefCnt(), 1);
}

TEST_F(EditorGeneric, PropRecordsItsLatestInitAndHoldsTheParameterChunk) {
  qvx_CUtilPtr<qvx_CEditorGenericProp> prop(new qvx_CEditorGenericProp);
  qvx_CUtilPtr<qvx_CUtilSnkChunk> param(new qvx_CUtilSnkChunk);
  // An empty chunk is enough here, whereas the node's test fills in a view first.
  EXPECT_TRUE(prop->Init(&env, param.Get()));
  EXPECT_EQ(prop->GetInitCnt(), 1);
  EXPECT_EQ(prop->GetEnv(), &env);
  EXPECT_EQ(prop->GetParam(), param.Get());
  EXPECT_EQ(param->GetRefCnt(), 2);

  qvx_CUtilPtr<qvx_CUtilSnkChunk> other(new qvx_CUtilSnkChunk);
  // Holding the new chunk must let go of the old one, whose count falls from 2 to 1.
  EXPECT_TRUE(prop->Init(&env, other.Get()));
  EXPECT_EQ(prop->GetInitCnt(), 2);
  EXPECT_EQ(prop->GetParam(), other.Get());
  EXPECT_EQ(param->GetRefCnt(), 1);
  // Drops the last reference to the property editor, whose destruction must release the chunk it
  // still holds.
  prop = nullptr;
  EXPECT_EQ(other->GetRefCnt(), 1);
}

}  // namespace
