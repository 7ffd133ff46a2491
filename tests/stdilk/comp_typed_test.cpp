// Typed component creation, on the module's own objects.

#include <gtest/gtest.h>

#include <string>

#include "editor/editor_msg_handler.h"
#include "gui/stdilk/gui_stdilk_comp_typed.h"
#include "quorvex_gui_interf/gui_interf_ilk.h"
#include "quorvex_gui_interf/gui_interf_node.h"

namespace {

// The three stubs exist to be created and cast; no test here calls their Init.
class TestNode : public qvx_CGuiInterfNode {
 public:
  bool Init(const qvx_CUtilStr &, qvx_CGuiInterfEnv *, qvx_CUtilSnkChunk *) override { return true; }
};

class TestProp : public qvx_CGuiInterfProp {
 public:
  bool Init(qvx_CGuiInterfEnv *, qvx_CUtilSnkChunk *) override { return true; }
};

class TestIlk : public qvx_CGuiInterfIlk {
 public:
  void Init(qvx_CGuiInterfEnv *, qvx_CUtilSnkChunk *) override {}
  qvx_CUtilPtr<qvx_CGuiInterfIlk> DetectByPath(const qvx_CUtilStr &) override { return nullptr; }
};

// A component whose node part does not start at the object's address.
struct Padding {
  // As the first base with data of its own, this takes at least 24 bytes ahead of the node part,
  // so a cast that merely reinterpreted the object's address would give a wrong pointer.
  virtual ~Padding() {}
  char bytes[24] = {};
};
class OffsetNode : public Padding, public TestNode {};

// A component of none of the interfaces.
class Other : public qvx_CCompObj {};

class TestSuppl : public qvx_CCompSuppl {
 public:
  // Answers a new object held by the returned pointer. An ident outside the list gives one report,
  // placed at info, and null. The version is ignored.
  qvx_CUtilPtr<qvx_CCompObj> CreateObj(qvx_CUtilMsgHandler *handler, const qvx_CUtilStr &info,
                                        const qvx_CUtilStr &ident, const qvx_CUtilStr &) override {
    if (ident == "node") return new TestNode;
    if (ident == "prop") return new TestProp;
    if (ident == "ilk") return new TestIlk;
    if (ident == "offset_node") return new OffsetNode;
    if (ident == "other") return new Other;
    qvx_CompSupplUnknownIdent(handler, info, ident);
    return nullptr;
  }
};

class CompTyped : public ::testing::Test {
 protected:
  // T is the interface asked for and ident picks the object really made, so a test provokes a
  // mismatch by pairing, say, qvx_CGuiInterfProp with "node".
  template <class T>
  qvx_CUtilPtr<T> Create(const char *ident) {
    return qvx_CompSupplObjTyped<T>(handler.Get(), info, suppl.Get(), ident, "quorvex_c164x12u");
  }

  qvx_CUtilPtr<qvx_CEditorMsgHandler> handler{new qvx_CEditorMsgHandler(nullptr)};
  qvx_CUtilPtr<TestSuppl> suppl{new TestSuppl};
  // Stands for the place in a configuration that asked for the component; reports must give it
  // back unchanged as their location.
  const qvx_CUtilStr info{"cfg.snk:7:12"};
};

TEST_F(CompTyped, EachInterfaceArrivesWithTheCreationsCount) {
  qvx_CUtilPtr<qvx_CGuiInterfNode> node = Create<qvx_CGuiInterfNode>("node");
  qvx_CUtilPtr<qvx_CGuiInterfProp> prop = Create<qvx_CGuiInterfProp>("prop");
  qvx_CUtilPtr<qvx_CGuiInterfIlk> ilk = Create<qvx_CGuiInterfIlk>("ilk");
  ASSERT_TRUE(node && prop && ilk);
  // One reference, held by the local pointer. A 2 would mean that the untyped pointer's reference
  // was never given up, and the object would outlive the test.
  EXPECT_EQ(node->GetRefCnt(), 1);
  EXPECT_EQ(prop->GetRefCnt(), 1);
  EXPECT_EQ(ilk->GetRefCnt(), 1);
  EXPECT_TRUE(handler->GetRecords().empty());
}

TEST_F(CompTyped, AnswerIsWhatTheTypeSchemeGivesNotTheObjectsAddress) {
  qvx_CUtilPtr<qvx_CGuiInterfNode> node = Create<qvx_CGuiInterfNode>("offset_node");
  ASSERT_TRUE(node);
  // Recovers the whole object from its node part, so that the two addresses can be compared below.
  OffsetNode *obj = dynamic_cast<OffsetNode *>(node.Get());
  ASSERT_NE(obj, nullptr);
  EXPECT_EQ(node.Get(), static_cast<qvx_CGuiInterfNode *>(obj));
  EXPECT_NE(static_cast<void *>(node.Get()), static_cast<void *>(obj));
}

TEST_F(CompTyped, WrongTypeIsOneReportActualTypeFirstAndTheObjectIsFreed) {
  // Taken before any creation. Both results below are temporaries that are gone by the end of
  // their statements, so an object still counted afterwards was leaked by the failed cast.
  const int live = qvx_CUtilPtrBase::GetLiveCnt();
  EXPECT_TRUE(Create<qvx_CGuiInterfNode>("other").IsNull());
  EXPECT_TRUE(Create<qvx_CGuiInterfProp>("node").IsNull());
  EXPECT_EQ(qvx_CUtilPtrBase::GetLiveCnt(), live);
  // ASSERT, since the lines below index both records.
  ASSERT_EQ(handler->GetRecords().size(), 2u);
  const qvx_CUtilMsg &first = handler->GetRecords()[0].msg;
  EXPECT_EQ(first.m_ident, "util/rtti/util_rtti.cast_wrong_type");
  EXPECT_EQ(first.GetLocation(), "cfg.snk:7:12");
  // Other has no type description of its own, so the report names the base that has one; likewise
  // a TestNode is reported as qvx_CGuiInterfNode.
  EXPECT_EQ(first.GetInfo(1), "qvx_CCompObj");
  EXPECT_EQ(first.GetInfo(2), "qvx_CGuiInterfNode");
  EXPECT_EQ(handler->GetRecords()[1].msg.GetInfo(1), "qvx_CGuiInterfNode");
  EXPECT_EQ(handler->GetRecords()[1].msg.GetInfo(2), "qvx_CGuiInterfProp");
}

TEST_F(CompTyped, FailedCreationAddsNoWrongTypeReport) {
  EXPECT_TRUE(Create<qvx_CGuiInterfIlk>("nonesuch").IsNull());
  // The one report is the supplier's own; the cast must stay silent about a null object.
  ASSERT_EQ(handler->GetRecords().size(), 1u);
  EXPECT_EQ(handler->GetRecords()[0].msg.m_ident, "comp/comp_suppl.unknown_ident");
  // With no supplier at all, only the absence of a wrong-type report is required; whether anything
  // else is reported is left open.
  EXPECT_TRUE(
      qvx_CompSupplObjTyped<qvx_CGuiInterfIlk>(handler.Get(), info, nullptr, "ilk", "quorvex_c164x12u").IsNull());
  EXPECT_EQ(handler->GetCntOf("util/rtti/util_rtti.cast_wrong_type"), 0);
}

TEST_F(CompTyped, CheckedCastOfNullIsQuietAndTakesNoReference) {
  EXPECT_EQ(qvx_UtilRttiCastChecked<qvx_CGuiInterfNode>(handler.Get(), info, nullptr), nullptr);
  qvx_CUtilPtr<TestNode> node(new TestNode);
  EXPECT_EQ(qvx_UtilRttiCastChecked<qvx_CGuiInterfNode>(handler.Get(), info, node.Get()), node.Get());
  // The cast answers a plain pointer, so the count is still the 1 of the local node; a cast that
  // took a reference would make it 2.
  EXPECT_EQ(node->GetRefCnt(), 1);
  EXPECT_TRUE(handler->GetRecords().empty());
}

}  // namespace
