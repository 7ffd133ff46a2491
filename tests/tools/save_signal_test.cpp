// qvx-ilk's signal handlers on a save in flight: a child process (save_signal_child) stops in
// the middle of a large save over an existing file and says so through a pipe; the test then
// signals it. Synchronised by the pipe alone: no sleep, no timing.

#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <vector>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "editor/editor_module.h"
#include "qvx_test_files.h"

extern char **environ;

namespace {

const char *const kOld = "desc = \"old\"\n";

struct Child {
  pid_t pid;
  int readFd;
};

// Starts the child on path in mode, with the signals' default dispositions whatever this
// process was given (a shell's background job ignores SIGINT); a signal given as ignored is
// handed on ignored, as nohup hands on SIGHUP.
Child Start(const std::string &path, const char *mode, int ignored = 0) {
  int fds[2];
  EXPECT_EQ(pipe(fds), 0);
  const std::string program = qvx_EditorExeFolder() + "/save_signal_child";
  const std::string fd = std::to_string(fds[1]);
  std::vector<char *> argv = {const_cast<char *>(program.c_str()), const_cast<char *>(path.c_str()),
                              const_cast<char *>(fd.c_str()), const_cast<char *>(mode), nullptr};
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t defaults;
  sigemptyset(&defaults);
  for (const int signo : {SIGINT, SIGTERM, SIGHUP, SIGXFSZ})
    if (signo != ignored) sigaddset(&defaults, signo);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF);
  struct sigaction ignore = {}, before = {};
  ignore.sa_handler = SIG_IGN;
  if (ignored) {
    EXPECT_EQ(sigaction(ignored, &ignore, &before), 0);
  }
  pid_t pid = -1;
  EXPECT_EQ(posix_spawn(&pid, program.c_str(), nullptr, &attr, argv.data(), environ), 0);
  if (ignored) sigaction(ignored, &before, nullptr);
  posix_spawnattr_destroy(&attr);
  close(fds[1]);
  return Child{pid, fds[0]};
}

int Wait(pid_t pid) {
  int status = 0;
  EXPECT_EQ(waitpid(pid, &status, 0), pid);
  return status;
}

TEST(SaveSignals, AnEndingSignalInTheMiddleOfASaveRemovesItsTemporaryFile) {
  for (const int signo : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(signo);
    qvx_test::TempDir dir;
    const std::string path = dir.Path("doc.snk");
    ASSERT_TRUE(qvx_test::WriteFile(path, kOld));
    const Child child = Start(path, "stop");
    char ready = 0;
    // The child writes this byte only from inside its save; at its end the pipe closes instead.
    ASSERT_EQ(read(child.readFd, &ready, 1), 1);
    close(child.readFd);
    const std::string during = dir.ListNames();
    EXPECT_EQ(during.rfind(".doc.snk.qvx-", 0), 0u) << during;

    ASSERT_EQ(kill(child.pid, signo), 0);
    const int status = Wait(child.pid);
    // Ended by the signal itself, as the shell expects.
    EXPECT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), signo);
    EXPECT_EQ(dir.ListNames(), "doc.snk");
    EXPECT_EQ(qvx_test::ReadFile(path), kOld);
  }
}

// Whether the process ignores signo, as its status in /proc tells.
bool Ignores(pid_t pid, int signo) {
  const std::string status = qvx_test::ReadFile("/proc/" + std::to_string(pid) + "/status");
  const std::size_t at = status.find("\nSigIgn:\t");
  if (at == std::string::npos) return false;
  return (std::stoull(status.substr(at + 9, 16), nullptr, 16) >> (signo - 1)) & 1u;
}

TEST(SaveSignals, ASignalTheCallerIgnoredStaysIgnoredDuringASave) {
  for (const int signo : {SIGHUP, SIGINT, SIGTERM}) {
    SCOPED_TRACE(signo);
    qvx_test::TempDir dir;
    const std::string path = dir.Path("doc.snk");
    ASSERT_TRUE(qvx_test::WriteFile(path, kOld));
    const Child child = Start(path, "stop", signo);
    char ready = 0;
    ASSERT_EQ(read(child.readFd, &ready, 1), 1);
    close(child.readFd);
    EXPECT_TRUE(Ignores(child.pid, signo));
    // Discarded as it is sent; then a signal that is not ignored still ends the save as ever.
    ASSERT_EQ(kill(child.pid, signo), 0);
    const int other = signo == SIGTERM ? SIGINT : SIGTERM;
    ASSERT_EQ(kill(child.pid, other), 0);
    const int status = Wait(child.pid);
    EXPECT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), other);
    EXPECT_EQ(dir.ListNames(), "doc.snk");
    EXPECT_EQ(qvx_test::ReadFile(path), kOld);
  }
}

TEST(SaveSignals, AFileSizeLimitFailsTheSaveWithALocatedErrorAndKeepsTheOldFile) {
  qvx_test::TempDir dir;
  const std::string path = dir.Path("doc.snk");
  ASSERT_TRUE(qvx_test::WriteFile(path, kOld));
  const Child child = Start(path, "fsize");
  close(child.readFd);
  const int status = Wait(child.pid);
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
  EXPECT_EQ(WEXITSTATUS(status), 3);
  EXPECT_EQ(dir.ListNames(), "doc.snk");
  EXPECT_EQ(qvx_test::ReadFile(path), kOld);
}

}  // namespace
