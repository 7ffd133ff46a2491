/*
 * Checks how a request for a component ends: with an object and no report, or with null and
 * exactly one report. The fixture's tests hand the functions a handler that keeps its records,
 * then read those records back. Creation goes through qvx_CompSupplObj, given either no supplier
 * or one defined here that can make an object, refuse with a report or refuse silently. The last
 * test stands apart and asks one object for its type by descriptor.
 */
#include <gtest/gtest.h>

#include <string>

#include "editor/editor_msg_handler.h"
#include "quorvex_comp/comp_suppl.h"

namespace {

class CompSuppl : public ::testing::Test {
 protected:
  // Without an output file the handler prints nothing and the records are the evidence. Each test
  // gets a fresh fixture, so they start empty.
  qvx_CUtilPtr<qvx_CEditorMsgHandler> handler{new qvx_CEditorMsgHandler(nullptr)};
  const qvx_CUtilStr info{"cfg.snk:4:9"};
};

TEST_F(CompSuppl, MatchingVersionsFitSilently) {
  EXPECT_TRUE(qvx_CompSupplCheckVersion(handler.Get(), info, "ilk_path", "quorvex_c164x12u", "quorvex_c164x12u"));
  EXPECT_TRUE(handler->GetRecords().empty());
}

TEST_F(CompSuppl, MismatchIsOneReportNamingTheIdentAndBothVersions) {
  // The supplier's version comes before the one asked for; swapped, they would trade places in the
  // text below. "quorvex_c1" is a prefix of the other, so a comparison of the shorter length would
  // wrongly accept it.
  EXPECT_FALSE(qvx_CompSupplCheckVersion(handler.Get(), info, "ilk_path", "quorvex_c164x12u", "quorvex_c1"));
  ASSERT_EQ(handler->GetRecords().size(), 1u);
  const qvx_CEditorMsgHandler::Record &record = handler->GetRecords()[0];
  EXPECT_EQ(record.severity, qvx_UtilMsgSevError);
  EXPECT_EQ(record.msg.m_ident, "comp/comp_suppl.version_mismatch");
  EXPECT_STREQ(record.msg.FormatReport(record.severity).GetStr(),
               "cfg.snk:4:9: error: Component \"ilk_path\" was asked for in version \"quorvex_c1\", but its "
               "supplier makes version \"quorvex_c164x12u\". [comp/comp_suppl.version_mismatch]");
}

TEST_F(CompSuppl, UnknownIdentAndMissingSupplierAreReported) {
  qvx_CompSupplUnknownIdent(handler.Get(), info, "ilk_nonesuch");
  EXPECT_TRUE(qvx_CompSupplObj(handler.Get(), info, nullptr, "ilk_path", "quorvex_c164x12u").IsNull());
  ASSERT_EQ(handler->GetRecords().size(), 2u);
  EXPECT_EQ(handler->GetRecords()[0].msg.m_ident, "comp/comp_suppl.unknown_ident");
  EXPECT_NE(std::string(handler->GetRecords()[0].msg.FormatText().GetStr()).find("\"ilk_nonesuch\""),
            std::string::npos);
  EXPECT_EQ(handler->GetRecords()[1].msg.m_ident, "comp/comp_suppl.no_suppl");
  EXPECT_EQ(handler->GetRecords()[1].msg.GetLocation(), "cfg.snk:4:9");
}

// Declares no type descriptor of its own, so the type scheme names it by its base, qvx_CCompObj.
class Plain : public qvx_CCompObj {};

// Answers a Plain for "plain"; for anything else null, after an unknown-ident report only when
// told to.
class NullSuppl : public qvx_CCompSuppl {
 public:
  explicit NullSuppl(bool reports) : m_reports(reports) {}
  qvx_CUtilPtr<qvx_CCompObj> CreateObj(qvx_CUtilMsgHandler *handler, const qvx_CUtilStr &info, const qvx_CUtilStr &ident,
                                        const qvx_CUtilStr &) override {
    if (ident == "plain") return new Plain;
    if (m_reports) qvx_CompSupplUnknownIdent(handler, info, ident);
    return nullptr;
  }

 private:
  bool m_reports;
};

// A supplier's null answer without a reason (the module's, when its allocation fails) would
// leave a configuration one component short with nothing said.
TEST_F(CompSuppl, EveryNullAnswerComesWithOneReport) {
  qvx_CUtilPtr<NullSuppl> silent(new NullSuppl(false)), reporting(new NullSuppl(true));
  // This supplier reports nothing itself, so the one record must come from qvx_CompSupplObj.
  EXPECT_TRUE(qvx_CompSupplObj(handler.Get(), info, silent.Get(), "ilk_path", "v").IsNull());
  ASSERT_EQ(handler->GetRecords().size(), 1u);
  const qvx_CEditorMsgHandler::Record &record = handler->GetRecords()[0];
  EXPECT_EQ(record.severity, qvx_UtilMsgSevError);
  EXPECT_STREQ(record.msg.FormatReport(record.severity).GetStr(),
               "cfg.snk:4:9: error: Component \"ilk_path\" was not created: its supplier gave no reason, as when "
               "memory runs out. [comp/comp_suppl.not_created]");

  // A supplier's own reason is the only report, also when it goes to no handler.
  handler->Clear();
  EXPECT_TRUE(qvx_CompSupplObj(handler.Get(), info, reporting.Get(), "ilk_path", "v").IsNull());
  ASSERT_EQ(handler->GetRecords().size(), 1u);
  EXPECT_EQ(handler->GetRecords()[0].msg.m_ident, "comp/comp_suppl.unknown_ident");
  ::testing::internal::CaptureStderr();
  // With no handler there are no records to count, so the supplier's report has to be noticed in
  // another way; its text goes to stderr.
  EXPECT_TRUE(qvx_CompSupplObj(nullptr, info, reporting.Get(), "ilk_path", "v").IsNull());
  const std::string printed = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(printed.find("[comp/comp_suppl.unknown_ident]"), std::string::npos) << printed;
  EXPECT_EQ(printed.find("not_created"), std::string::npos) << printed;

  handler->Clear();
  EXPECT_TRUE(qvx_CompSupplObj(handler.Get(), info, silent.Get(), "plain", "v"));
  EXPECT_TRUE(handler->GetRecords().empty());
}

TEST(CompObj, TypeSchemeAnswersTheComponentAndItsBase) {
  qvx_CUtilPtr<Plain> obj(new Plain);
  qvx_CUtilRttiBase *asRtti = obj.Get();
  EXPECT_STREQ(asRtti->RttiTypeName(), "qvx_CCompObj");
  // RttiCast answers an untyped address, so it is compared with the address of the matching base
  // part, which need not be that of the whole object.
  EXPECT_EQ(asRtti->RttiCast(&qvx_UtilRttiDesc_qvx_CCompObj), static_cast<void *>(static_cast<qvx_CCompObj *>(obj.Get())));
  EXPECT_EQ(asRtti->RttiCast(&qvx_UtilRttiDesc_qvx_CUtilRttiBase), static_cast<void *>(asRtti));
  EXPECT_EQ(asRtti->RttiCast(&qvx_UtilRttiDesc_qvx_CCompSuppl), nullptr);
}

}  // namespace
