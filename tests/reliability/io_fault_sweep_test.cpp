// File-fault sweep: every new file the editor can make (a path ilk's template copy, a snk ilk's
// template written as text and as binary) is made over an existing file, and to where there
// is none, once for every fault point of the host's file streams (util_file_faults.h): the
// open, every write that the save makes, the flush, the sync and the rename, and the read of a
// template. Whatever fails, the existing file stays byte for byte as it was, nothing new
// appears, no temporary file is left, and the failure is reported with the path and the reason.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "editor/editor_msg_handler.h"
#include "qvx_test_files.h"
#include "qvx_test_module.h"
#include "quorvex_util/util_file_faults.h"
#include "editor/editor_session.h"

namespace {

namespace fs = std::filesystem;

// Fields enough that a template's text or binary form exceeds the writers' 64 KiB buffer
// several times over, so that a save makes several writes.
constexpr int kTemplateFields = 4000;

std::string BigTemplate() {
  std::string chunk = "{ header = { kind = \"big\" }\n";
  for (int i = 0; i < kTemplateFields; ++i)
    chunk += "  field_" + std::to_string(i) + " = " + std::to_string(i) + " 0.5 \"value number " + std::to_string(i) +
             "\" { nested = " + std::to_string(i) + " }\n";
  return chunk + "}";
}

std::string SnkIlkCfg(const char *desc, const char *format) {
  return std::string("{ ident = \"ilk_snk\" param = { desc = \"") + desc + "\" new_format = \"" + format +
         "\" new_chunk = " + BigTemplate() +
         " cond_array = { field_path = \"header/kind\" str_cond_pat = \"big\" } } }\n";
}

struct Point {
  std::string name;
  qvx_CUtilFileFaults faults;
};

class IoFaultSweep : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(qvx_test::Cover(), nullptr);
    fs::create_directories(fs::u8path(m_dir.Path("res")));
    std::string templateBytes;
    for (int i = 0; i < 200000; ++i) templateBytes += static_cast<char>(i * 7 % 256);
    ASSERT_TRUE(qvx_test::WriteFile(m_dir.Path("res/template.bin"), templateBytes));
    const std::string cfg =
        "module_array = { name = \"quorvex_gui_stdilk\""
        " ident_array = { ident = \"ilk_multi\" } { ident = \"ilk_path\" } { ident = \"ilk_snk\" } }\n"
        "res_folder_array = { path = \"res\" }\n"
        "root = { ident = \"ilk_multi\" param = { child_array =\n"
        "{ ident = \"ilk_path\" param = { desc = \"Copy of a template\" path_pat = \"*.bin\""
        " new_file = \"template.bin\" node_ident = \"node_generic\" node_param = {} } }\n" +
        SnkIlkCfg("Snk text", "text") + SnkIlkCfg("Snk binary", "binary") + "} }\n";
    ASSERT_TRUE(qvx_test::WriteFile(m_dir.Path("editor.snk"), cfg));
    ASSERT_TRUE(m_session.Load(m_dir.Path("editor.snk"), qvx_CEditorSessionOptions()));
    ASSERT_EQ(m_handler->GetRecords().size(), 0u);
    m_session.CollectLeaves(m_leaves);
    ASSERT_EQ(m_leaves.GetCnt(), 3);
  }

  // The session's ilks go before the session does.
  void TearDown() override { m_leaves.RemoveAll(); }

  // Makes leaf's new file at target (over old when it is not null) with faults set; answers
  // whether a fault point was hit. Checks everything a failed or a successful save promises.
  bool CreateWithFaults(qvx_CGuiInterfIlk *leaf, const Point &point, const std::string &target, const char *old,
                        const std::string &made, const std::string &templatePath) {
    const std::string where = std::string(leaf->GetDesc().GetStr()) + ", " + point.name + (old ? ", over a file" : "");
    fs::remove(fs::u8path(target));
    if (old) {
      EXPECT_TRUE(qvx_test::WriteFile(target, old));
    }
    m_handler->Clear();
    {
      qvx_CUtilFileFaultScope scope(point.faults);
      leaf->CreateNewFile(target.c_str());
    }
    const std::string reason = QVX_UTIL_FILE_FAULT_REASON;
    std::string faultReport;
    for (const qvx_CEditorMsgHandler::Record &record : m_handler->GetRecords()) {
      const std::string report = record.msg.FormatReport(record.severity).GetStr();
      if (record.severity >= qvx_UtilMsgSevError && report.find(reason) != std::string::npos) faultReport = report;
    }
    // No temporary file stays, and a failed save makes no file where there was none.
    const std::string name = fs::u8path(target).filename().u8string();
    EXPECT_EQ(m_out.ListNames(), old || faultReport.empty() ? name : "") << where;
    if (faultReport.empty()) {
      EXPECT_TRUE(qvx_test::ReadFile(target) == made) << where << ": no fault was hit, but the file is not the new one";
      return false;
    }
    EXPECT_EQ(qvx_test::ReadFile(target), old ? std::string(old) : "<missing>") << where;
    // The report names the file that failed: the template for its open and read, else the target.
    const bool atTemplate = point.faults.failRead || (point.faults.failOpen && !templatePath.empty());
    EXPECT_NE(faultReport.find(atTemplate ? templatePath : target), std::string::npos) << where << ": " << faultReport;
    return true;
  }

  qvx_test::TempDir m_dir;
  qvx_test::TempDir m_out;
  qvx_CUtilPtr<qvx_CEditorMsgHandler> m_handler{new qvx_CEditorMsgHandler(nullptr)};
  qvx_CEditorSession m_session{m_handler.Get()};
  qvx_CUtilPtrArray<qvx_CGuiInterfIlk> m_leaves;
};

TEST_F(IoFaultSweep, AFailedNewFileLeavesTheExistingFileAsItWas) {
  const char old[] = "the user's unsaved work\n";
  int pointCnt = 0;
  for (int i = 0; i < m_leaves.GetCnt(); ++i) {
    qvx_CGuiInterfIlk *leaf = m_leaves.FetchAt(i);
    const std::string desc = leaf->GetDesc().GetStr();
    const bool isCopy = desc == "Copy of a template";
    const std::string target = m_out.Path("doc");
    const std::string templatePath = isCopy ? m_dir.Path("res/template.bin") : "";

    // What a save without faults makes.
    leaf->CreateNewFile(target.c_str());
    ASSERT_EQ(m_handler->GetRecords().size(), 0u) << desc;
    const std::string made = qvx_test::ReadFile(target);
    ASSERT_GT(made.size(), 65536u) << desc;

    std::vector<Point> points;
    points.push_back(Point{"open", qvx_CUtilFileFaults()});
    points.back().faults.failOpen = true;
    points.push_back(Point{"read", qvx_CUtilFileFaults()});
    points.back().faults.failRead = true;
    points.push_back(Point{"flush", qvx_CUtilFileFaults()});
    points.back().faults.failFlush = true;
    points.push_back(Point{"sync", qvx_CUtilFileFaults()});
    points.back().faults.failSync = true;
    points.push_back(Point{"rename", qvx_CUtilFileFaults()});
    points.back().faults.failRename = true;
    int hitCnt = 0;
    for (const Point &point : points) {
      for (const char *over : {old, static_cast<const char *>(nullptr)}) {
        const bool hit = CreateWithFaults(leaf, point, target, over, made, templatePath);
        // Only a template copy reads; every other point is on the way of every save.
        EXPECT_TRUE(hit || (point.name == "read" && !isCopy)) << desc << ", " << point.name;
        hitCnt += hit;
      }
    }
    // Every write the save makes, until one past the last.
    int writeCnt = 0;
    for (int k = 1;; ++k) {
      Point point{"write " + std::to_string(k), qvx_CUtilFileFaults()};
      point.faults.failWriteAt = k;
      const bool hit = CreateWithFaults(leaf, point, target, old, made, templatePath);
      if (!hit) break;
      EXPECT_TRUE(CreateWithFaults(leaf, point, target, nullptr, made, templatePath)) << desc << ", " << point.name;
      hitCnt += 2;
      writeCnt = k;
      ASSERT_LT(k, 1000) << desc << ": the save never ends";
    }
    // The snk writers write in pieces of 64 KiB; a copy writes the template at once.
    EXPECT_EQ(writeCnt > 1, !isCopy) << desc << ": " << writeCnt << " writes";
    std::printf("[ io sweep ] %s: %d fault points hit (%d writes), each over a file and to a new path\n",
                desc.c_str(), hitCnt / 2, writeCnt);
    pointCnt += hitCnt;
  }
  std::printf("[ io sweep ] %d fault points swept, %d faulty saves: every existing file stayed as it was\n",
              pointCnt / 2, pointCnt);
}

}  // namespace
