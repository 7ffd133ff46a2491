/*
 * Checks what qvx_SysVersionCheckWith prints by capturing stderr around a single call. A module is
 * warned about once per process, so each test needs module names of its own.
 */
#include <gtest/gtest.h>

#include <string>

#include "quorvex_sys/sys_version.h"

namespace {

std::string CheckAndCapture(const char *module, const char *tag) {
  ::testing::internal::CaptureStderr();
  qvx_SysVersionCheckWith(module, tag);
  return ::testing::internal::GetCapturedStderr();
}

TEST(SysVersionCheck, MatchingTagIsSilent) {
  EXPECT_EQ(CheckAndCapture("tests/sys/matching", qvx_SysBuildTag), "");
}

TEST(SysVersionCheck, MismatchWarnsOncePerModuleNamingBothTags) {
  const std::string first = CheckAndCapture("tests/sys/other", "quorvex_c999_other");
  EXPECT_NE(first.find("tests/sys/other: warning:"), std::string::npos) << first;
  EXPECT_NE(first.find("quorvex_c999_other"), std::string::npos) << first;
  EXPECT_NE(first.find(qvx_SysBuildTag), std::string::npos) << first;

  // The same call again prints nothing: the module has had its warning.
  EXPECT_EQ(CheckAndCapture("tests/sys/other", "quorvex_c999_other"), "");
  // Another module with the same fault is still told.
  EXPECT_NE(CheckAndCapture("tests/sys/third", "x"), "");
}

TEST(SysVersionCheck, NullArgumentsDoNotCrash) {
  // A null tag counts as a mismatch, so a warning is still expected.
  EXPECT_NE(CheckAndCapture(nullptr, nullptr), "");
}

}  // namespace
