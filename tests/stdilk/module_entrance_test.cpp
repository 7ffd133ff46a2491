// The module's boundary, through its exported entrance, as an editor uses it.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "editor/editor_msg_handler.h"
#include "qvx_test_alloc.h"
#include "qvx_test_module.h"
#include "quorvex_comp/comp_module_cover.h"

namespace {

// With its terminating zero the tag takes 36 bytes, the size the entrance reports whatever the
// buffer length.
const char kTag[] = "quorvex_c164x12u_fwin32vc7x1release";
const char kVersion[] = "quorvex_c164x12u";

TEST(ModuleEntrance, CopiesTheBuildTagAsABoundedCopy) {
  qvx_TCompModuleEntrance entrance = qvx_test::Module().GetEntrance();
  ASSERT_NE(entrance, nullptr);
  struct Case {
    int bufLen;
    bool withBuf;
    int copied;       // bytes of the tag written
    int zeros;        // zero bytes written behind them
  };
  // The copy behaves like strncpy: a length of 40 puts five zeros behind the 35 characters, 35
  // leaves no room for a terminator, and 10 cuts the text. A zero or negative length, or a null
  // buffer, writes nothing.
  const Case cases[] = {
      {36, true, 35, 1}, {40, true, 35, 5}, {35, true, 35, 0}, {10, true, 10, 0}, {1, true, 1, 0},
      {0, true, 0, 0},   {-1, true, 0, 0},  {-100, true, 0, 0}, {36, false, 0, 0},
  };
  for (const Case &c : cases) {
    // The filler is neither a tag character nor the padding zero, and 64 exceeds the longest
    // bufLen, 40, so the last loop notices a write past the limit.
    std::vector<char> buf(64, '\x7f');
    // Starting from -1 shows that the size is written even when no text is copied.
    std::int32_t size = -1;
    entrance(&size, c.bufLen, c.withBuf ? buf.data() : nullptr, nullptr);
    EXPECT_EQ(size, 36) << "bufLen " << c.bufLen;
    EXPECT_EQ(std::memcmp(buf.data(), kTag, static_cast<std::size_t>(c.copied)), 0) << "bufLen " << c.bufLen;
    for (int i = c.copied; i < c.copied + c.zeros; ++i) EXPECT_EQ(buf[i], '\0') << "bufLen " << c.bufLen << " at " << i;
    for (int i = c.copied + c.zeros; i < 64; ++i) EXPECT_EQ(buf[i], '\x7f') << "bufLen " << c.bufLen << " at " << i;
  }
}

TEST(ModuleEntrance, NullArgumentsWriteNothingAndEveryCallGivesTheSameCover) {
  qvx_TCompModuleEntrance entrance = qvx_test::Module().GetEntrance();
  entrance(nullptr, 0, nullptr, nullptr);
  qvx_CCompModuleCover *first = nullptr, *second = nullptr;
  entrance(nullptr, 0, nullptr, &first);
  entrance(nullptr, 5, nullptr, &second);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first, second);
  EXPECT_EQ(first, qvx_test::Cover());
  EXPECT_EQ(qvx_test::Module().GetBuildTag(), kTag);
}

TEST(ModuleCover, NamesTheModule) {
  qvx_CCompModuleCover *cover = qvx_test::Cover();
  EXPECT_EQ(cover->GetModuleName(), "gui_stdilk");
  EXPECT_EQ(cover->GetModuleVersion(),
            "quorvex_v5x0x6_t164x12u_c164x12u_enterpr_win32_vc7x1_release_fwin32vc7x1release");
}

TEST(ModuleCover, EachCreateSupplMakesANewSupplierThroughTheHostAllocator) {
  qvx_CCompModuleCover *cover = qvx_test::Cover();
  // Counted after the cover is fetched and again while both pointers hold their suppliers, so the
  // difference of two means one block each.
  const std::int64_t blocks = qvx_test::LiveBlocks();
  qvx_CUtilPtr<qvx_CCompSuppl> a = cover->CreateSuppl(nullptr, "", "");
  qvx_CUtilPtr<qvx_CCompSuppl> b = cover->CreateSuppl(nullptr, "", "");
  ASSERT_TRUE(a && b);
  EXPECT_NE(a.Get(), b.Get());
  EXPECT_EQ(a->GetRefCnt(), 1);
  EXPECT_EQ(qvx_test::LiveBlocks(), blocks + 2);
  EXPECT_STREQ(static_cast<qvx_CUtilRttiBase *>(a.Get())->RttiTypeName(), "qvx_CCompSuppl");
  EXPECT_EQ(static_cast<qvx_CUtilRttiBase *>(a.Get())->RttiCast(&qvx_UtilRttiDesc_qvx_CCompSuppl),
            static_cast<void *>(a.Get()));
}

TEST(ModuleCover, FailedSupplierAllocationAnswersNullWithoutReport) {
  qvx_CUtilPtr<qvx_CEditorMsgHandler> handler(new qvx_CEditorMsgHandler(nullptr));
  ::testing::internal::CaptureStderr();
  qvx_CUtilPtr<qvx_CCompSuppl> suppl;
  {
    // Just the first request fails. Later ones succeed, so a report could still be recorded, and
    // the empty list below means that none was made.
    qvx_test::ScopedAllocFailure fail(1);
    suppl = qvx_test::Cover()->CreateSuppl(handler.Get(), "", "");
  }
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  EXPECT_TRUE(suppl.IsNull());
  EXPECT_TRUE(handler->GetRecords().empty());
}

class ModuleSuppl : public ::testing::Test {
 protected:
  qvx_CUtilPtr<qvx_CEditorMsgHandler> handler{new qvx_CEditorMsgHandler(nullptr)};
  // Must stay below the handler, which its initializer uses: members are built in declaration
  // order and destroyed in reverse.
  qvx_CUtilPtr<qvx_CCompSuppl> suppl{qvx_test::Cover()->CreateSuppl(handler.Get(), "", kVersion)};
};

TEST_F(ModuleSuppl, RejectedVersionAnswersNullAndLooksAtNoIdent) {
  // The next test gets unknown_ident for ilk_nonesuch with the accepted version; getting
  // version_mismatch here shows that the version is checked first.
  for (const char *ident : {"ilk_snk", "ilk_nonesuch"}) {
    handler->Clear();
    EXPECT_TRUE(suppl->CreateObj(handler.Get(), "cfg.snk:2:3", ident, "quorvex_c163").IsNull());
    // An assertion, because the lines below index the first record.
    ASSERT_EQ(handler->GetRecords().size(), 1u) << ident;
    EXPECT_EQ(handler->GetRecords()[0].msg.m_ident, "comp/comp_suppl.version_mismatch");
    EXPECT_EQ(handler->GetRecords()[0].msg.GetLocation(), "cfg.snk:2:3");
  }
}

TEST_F(ModuleSuppl, UnknownIdentIsOneReportAndNull) {
  // Idents match exactly: upper case, a trailing space or an empty string makes them unknown.
  for (const char *ident : {"ilk_nonesuch", "", "ILK_SNK", "ilk_snk "}) {
    handler->Clear();
    EXPECT_TRUE(suppl->CreateObj(handler.Get(), "cfg.snk:9:1", ident, kVersion).IsNull());
    ASSERT_EQ(handler->GetRecords().size(), 1u) << ident;
    EXPECT_EQ(handler->GetRecords()[0].msg.m_ident, "comp/comp_suppl.unknown_ident");
    EXPECT_EQ(handler->GetRecords()[0].msg.GetLocation(), "cfg.snk:9:1");
  }
}

}  // namespace
