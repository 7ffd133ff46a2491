// Sessions on several threads at once, as detect's workers use them: each thread makes, loads,
// uses and destroys a session of its own over the same configuration and the same module, and
// detects every file of the example under a read cache. Each must answer what one session alone
// answers, with its own project root, and everything must come back (the test main checks).

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "editor/editor_msg_handler.h"
#include "editor/editor_session.h"
#include "quorvex_util/util_file_read_cache.h"
#include "quorvex_util/util_file_root.h"

namespace {

namespace fs = std::filesystem;

const std::string kExample = QVX_EXAMPLE_DIR;

// Every file of the example's assets, from the example's folder, sorted.
std::vector<std::string> ExampleFiles() {
  std::vector<std::string> files;
  for (const auto &entry : fs::recursive_directory_iterator(fs::u8path(kExample + "/assets")))
    if (entry.is_regular_file())
      files.push_back(entry.path().lexically_relative(fs::u8path(kExample)).generic_u8string());
  std::sort(files.begin(), files.end());
  return files;
}

struct Answers {
  std::vector<std::string> kinds;  // "-" for none
  std::string root;                // the thread's project root while its session lived
  std::string reports;             // what reached the session's handler
  bool loaded = false;
};

// Loads a session of the example on the calling thread (rooted at root) and detects files.
Answers Detect(const std::string &root, const std::vector<std::string> &files) {
  Answers answers;
  const qvx_CUtilPtr<qvx_CEditorMsgHandler> handler(new qvx_CEditorMsgHandler(nullptr));
  {
    qvx_CEditorSession session(handler.Get());
    qvx_CEditorSessionOptions options;
    options.projectRoot = root;
    answers.loaded = session.Load(kExample + "/qvx-ilk.snk", options);
    if (!answers.loaded) return answers;
    answers.root = qvx_CUtilFileRoot::Get();
    for (const std::string &file : files) {
      const qvx_CUtilFileReadCache cache;
      const qvx_CUtilPtr<qvx_CGuiInterfIlk> kind = session.GetRoot()->DetectByPath(file.c_str());
      answers.kinds.push_back(kind ? std::string(kind->GetDesc().GetStr()) : "-");
    }
  }
  for (const qvx_CEditorMsgHandler::Record &record : handler->GetRecords())
    answers.reports += std::string(record.msg.FormatReport(record.severity).GetStr()) + "\n";
  return answers;
}

TEST(EditorSessionThreads, SessionsOnSeveralThreadsAnswerAsOneAlone) {
  const std::vector<std::string> files = ExampleFiles();
  ASSERT_EQ(files.size(), 42u);
  const std::string root = fs::absolute(fs::u8path(kExample)).lexically_normal().generic_u8string();
  const Answers alone = Detect(root, files);
  ASSERT_TRUE(alone.loaded) << alone.reports;
  EXPECT_EQ(alone.reports, "");
  EXPECT_EQ(std::count(alone.kinds.begin(), alone.kinds.end(), "-"), 14);

  // Two roots: a session on a thread resolves its paths against its own root only, so the
  // threads rooted at the assets' parent see no file at all from the example's paths.
  const std::string elsewhere = fs::absolute(fs::u8path(kExample + "/assets")).lexically_normal().generic_u8string();
  constexpr int kThreads = 8;
  std::vector<Answers> answers(kThreads);
  std::vector<std::thread> threads;
  // A root of the main thread's own, which the threads' sessions must neither see nor change.
  const int mainOwner = 0;
  ASSERT_TRUE(qvx_CUtilFileRoot::Set(&mainOwner, elsewhere.c_str()));
  for (int i = 0; i < kThreads; ++i)
    threads.emplace_back([&, i] { answers[static_cast<std::size_t>(i)] = Detect(i % 2 ? elsewhere : root, files); });
  for (std::thread &thread : threads) thread.join();

  EXPECT_EQ(std::string(qvx_CUtilFileRoot::Get()), elsewhere) << "the threads' roots are their own";
  qvx_CUtilFileRoot::Clear(&mainOwner);
  for (int i = 0; i < kThreads; ++i) {
    const Answers &got = answers[static_cast<std::size_t>(i)];
    ASSERT_TRUE(got.loaded) << got.reports;
    EXPECT_EQ(got.reports, "") << i;
    if (i % 2 == 0) {
      EXPECT_EQ(got.root, root);
      EXPECT_EQ(got.kinds, alone.kinds) << i;
      continue;
    }
    EXPECT_EQ(got.root, elsewhere);
    // Kinds known by their path alone still claim; those that read the file find none there.
    for (std::size_t f = 0; f < files.size(); ++f) {
      if (alone.kinds[f] == "Mesh" || alone.kinds[f] == "Level") {
        EXPECT_EQ(got.kinds[f], "-") << files[f];
      }
    }
  }
}

}  // namespace
