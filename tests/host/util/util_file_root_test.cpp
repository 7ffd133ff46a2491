/*
 * Sets a root folder for the current thread and checks how relative paths are resolved against it.
 * The fixture object serves as the owner key for Set and Clear, so the calls in one test must pass
 * the same pointer. Refused folders and a Clear by another owner must leave the current root
 * standing.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "quorvex_util/util_file_root.h"
#include "util_file_test_support.h"

namespace {

using qvx_test::ContentOf;
using qvx_test::FileTest;

class FileRootTest : public FileTest {
 protected:
  // A failed ASSERT leaves the test body early, so the root is dropped here too and cannot
  // redirect relative paths of the next test on this thread.
  ~FileRootTest() override { qvx_CUtilFileRoot::Clear(this); }
};

TEST_F(FileRootTest, RelativePathsOpenAndSaveUnderTheThreadsRootAndKeepTheirNames) {
  ASSERT_TRUE(qvx_test::WriteFile(m_dir.Path("a.snk"), "under the root"));
  ASSERT_TRUE(qvx_CUtilFileRoot::Set(this, m_dir.Path().c_str()));
  EXPECT_EQ(std::string(qvx_CUtilFileRoot::Get()), m_dir.Path());

  qvx_CUtilPtr<qvx_CUtilCachedFile> file = OpenCached("a.snk");
  EXPECT_EQ(ContentOf(file.Get()), "under the root");
  EXPECT_EQ(file->GetName(), "a.snk") << "reports name the path as it was handed over";
  ASSERT_TRUE(Save("b.snk", "saved"));
  EXPECT_EQ(qvx_test::ReadFile(m_dir.Path("b.snk")), "saved");
  EXPECT_EQ(ContentOf(OpenCached(m_dir.Path("a.snk")).Get()), "under the root") << "absolute paths as they are";

  // Another thread has a root of its own: none.
  std::string seen = "unset";
  std::thread([&seen] { seen = qvx_CUtilFileRoot::Get(); }).join();
  EXPECT_EQ(seen, "");

  qvx_CUtilFileRoot::Clear(&seen);  // not the owner: nothing changes
  EXPECT_EQ(std::string(qvx_CUtilFileRoot::Get()), m_dir.Path());
  qvx_CUtilFileRoot::Clear(this);
  EXPECT_EQ(std::string(qvx_CUtilFileRoot::Get()), "");
  EXPECT_EQ(Reports(), "");
}

TEST_F(FileRootTest, OnlyAnAbsoluteFolderOfBoundedLengthBecomesTheRoot) {
  ASSERT_TRUE(qvx_CUtilFileRoot::Set(this, m_dir.Path().c_str()));
  // The run of x alone has MaxLen characters, so the path before it puts the whole over the bound.
  const std::string tooLong = m_dir.Path() + "/" + std::string(qvx_CUtilFileRoot::MaxLen, 'x');
  // The length 4 is given explicitly so that the zero byte and the b after it belong to the
  // string.
  const qvx_CUtilStr refused[] = {"", "relative/folder", tooLong.c_str(), qvx_CUtilStr("/a\0b", 4)};
  for (const qvx_CUtilStr &folder : refused) {
    EXPECT_FALSE(qvx_CUtilFileRoot::Set(this, folder)) << folder.GetStr();
    EXPECT_EQ(std::string(qvx_CUtilFileRoot::Get()), m_dir.Path());
  }
}

}  // namespace
