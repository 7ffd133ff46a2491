// Messages thrown as C++ exceptions cross every library boundary: a report that the editor's
// handler throws passes up through the utility and component libraries and the module's own
// frames to the editor, and every local on the way is released. On Windows this holds only with
// one shared compiler runtime; with a runtime linked into each DLL the throw ends the process.

#include <gtest/gtest.h>

#include <string>

#include "qvx_test_module.h"
#include "quorvex_comp/comp_module_cover.h"
#include "quorvex_util/util_msg_handler.h"

namespace {

// A handler that throws what it is shown, as an editor does to abandon a job on the first error.
class ThrowingHandler : public qvx_CUtilMsgHandler {
 protected:
  void Show(int, const qvx_CUtilMsg &msg) override { throw msg; }
};

TEST(ModuleExceptions, AThrownReportPassesThroughTheModuleToTheEditor) {
  qvx_CUtilPtr<ThrowingHandler> handler(new ThrowingHandler);
  qvx_CUtilPtr<qvx_CCompSuppl> suppl = qvx_test::Cover()->CreateSuppl(handler.Get(), "", "quorvex_c164x12u");
  ASSERT_TRUE(suppl);
  struct Case {
    const char *ident;
    const char *version;
    const char *thrown;  // the report that the component library makes under CreateObj
  };
  const Case cases[] = {
      {"ilk_snk", "quorvex_c163", "comp/comp_suppl.version_mismatch"},
      {"ilk_nonesuch", "quorvex_c164x12u", "comp/comp_suppl.unknown_ident"},
  };
  for (const Case &c : cases) {
    bool caught = false;
    try {
      suppl->CreateObj(handler.Get(), "cfg.snk:4:2", c.ident, c.version);
    } catch (const qvx_CUtilMsg &msg) {
      caught = true;
      EXPECT_EQ(msg.m_ident, c.thrown);
      EXPECT_EQ(msg.GetLocation(), "cfg.snk:4:2");
      EXPECT_NE(std::string(msg.FormatText().GetStr()).find(c.ident), std::string::npos) << msg.FormatText().GetStr();
    }
    EXPECT_TRUE(caught) << c.ident;
  }
}

}  // namespace
