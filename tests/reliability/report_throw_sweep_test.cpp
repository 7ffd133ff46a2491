// Report-throw sweep: an editor whose handler throws. Some editors make an error fatal and
// throw from their handler; the module lets such an exception pass and must release what it
// holds on the way. A faulty configuration is loaded and its ilks do every job that reports
// (detection with a malformed pattern, names of a field that holds a chunk, unknown nodes and
// property editors, a missing template, saves that fail at the sync); the scenario runs once
// to count its reports (N), then N more times with the handler throwing the k-th report as a
// qvx_CUtilMsg. Every run ends with that message reaching the scenario, gives back every byte
// and counted object, leaves the existing file as it was and no temporary file behind.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "editor/editor_session.h"
#include "quorvex_gui_interf/gui_interf_node.h"
#include "qvx_test_alloc.h"
#include "qvx_test_files.h"
#include "quorvex_util/util_file_faults.h"
#include "quorvex_util/util_msg_handler.h"
#include "quorvex_util/util_snk_work.h"

namespace {

// Throws the throwAt-th report shown to it (1-based; 0 throws none) and counts them all.
class ThrowingHandler : public qvx_CUtilMsgHandler {
 public:
  explicit ThrowingHandler(int throwAt) : m_throwAt(throwAt), m_cnt(0) {}
  int GetCnt() const { return m_cnt; }

 protected:
  void Show(int, const qvx_CUtilMsg &msg) override {
    if (++m_cnt == m_throwAt) throw msg;
  }

 private:
  int m_throwAt;
  int m_cnt;
};

const char kOld[] = "the user's unsaved work";

// The whole scenario; answers the number of reports the handler was shown.
int RunScenario(int throwAt, const qvx_test::TempDir &out) {
  const qvx_CUtilPtr<ThrowingHandler> handler(new ThrowingHandler(throwAt));
  qvx_CEditorSession session(handler.Get());
  session.Load(qvx_test::DataPath("reliability/faulty_editor.snk"), qvx_CEditorSessionOptions());
  if (!session.GetRoot()) return handler->GetCnt();
  for (const char *path : {"/assets/rock.mesh", "/assets/stone.png", "/assets/readme.txt"})
    session.GetRoot()->DetectByPath(path);
  const std::string text = "header = { kind = \"mesh\" }\nversion = 1\n";
  const qvx_CUtilPtr<qvx_CUtilSnkChunk> doc =
      qvx_CUtilSnkWork::ReadMem(handler.Get(), "doc.mesh", text.data(), static_cast<int>(text.size()), false, nullptr);
  qvx_CUtilPtrArray<qvx_CGuiInterfIlk> leaves;
  session.CollectLeaves(leaves);
  for (int i = 0; i < leaves.GetCnt(); ++i) {
    qvx_CGuiInterfIlk *leaf = leaves.FetchAt(i);
    leaf->GetChunkName(doc.Get());
    leaf->SetChunkName(doc.Get(), "renamed");
    leaf->CreateNode();
    leaf->CreateProp();
    leaf->CreateNewFile(out.Path("new" + std::to_string(i)).c_str());
    qvx_CUtilFileFaults faults;
    faults.failSync = true;
    const qvx_CUtilFileFaultScope scope(faults);
    leaf->CreateNewFile(out.Path("old").c_str());
  }
  return handler->GetCnt();
}

TEST(ReportThrowSweep, AnExceptionFromTheHandlerPassesAndLeavesNothingBehind) {
  qvx_test::TempDir out;
  const std::string old = out.Path("old");
  ASSERT_TRUE(qvx_test::WriteFile(old, kOld));
  const int reportCnt = RunScenario(0, out);
  ASSERT_GT(reportCnt, 10);
  int threwCnt = 0;
  for (int k = 1; k <= reportCnt; ++k) {
    for (const auto &entry : std::filesystem::directory_iterator(std::filesystem::u8path(out.Path())))
      if (entry.path().filename().u8string() != "old") std::filesystem::remove(entry.path());
    const std::int64_t bytes = qvx_test::LiveBytes();
    const int objects = qvx_CUtilPtrBase::GetLiveCnt();
    try {
      RunScenario(k, out);
      ADD_FAILURE() << "report " << k << " of " << reportCnt << " was thrown, and nothing reached the scenario";
    } catch (const qvx_CUtilMsg &) {
      ++threwCnt;
    }
    EXPECT_EQ(qvx_test::LiveBytes(), bytes) << "report " << k;
    EXPECT_EQ(qvx_CUtilPtrBase::GetLiveCnt(), objects) << "report " << k;
    EXPECT_EQ(qvx_test::ReadFile(old), kOld) << "report " << k;
    // New files only, complete ones: no temporary file stays.
    for (const auto &entry : std::filesystem::directory_iterator(std::filesystem::u8path(out.Path())))
      EXPECT_NE(entry.path().filename().u8string()[0], '.') << "report " << k << ": " << entry.path();
  }
  std::printf("[ sweep    ] a handler that throws: %d reports, each thrown in turn; %d reached the caller\n",
              reportCnt, threwCnt);
}

}  // namespace
