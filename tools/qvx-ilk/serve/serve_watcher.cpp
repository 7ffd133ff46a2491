#include "serve_watcher.h"

#include <atomic>
#include <chrono>
#include <filesystem>
#include <map>
#include <set>
#include <system_error>
#include <thread>

#include "serve_version.h"
#include "walk/cli_git_dir.h"

#if defined(__linux__)
#  include <poll.h>
#  include <sys/inotify.h>
#  include <unistd.h>
#  include <cerrno>
#  include <cstring>
#endif

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Hidden entries are not watched, but the ignore files among them are: the project's view
// follows their rules as they change.
bool Skipped(const std::string &name) {
  return name.empty() || (name[0] == '.' && name != ".gitignore" && name != ".ignore");
}

std::string Join(const std::string &folder, const std::string &name) { return folder.empty() ? name : folder + "/" + name; }

// Every file and folder under abs (hidden entries but the ignore files, and links to folders,
// left out), with each file's size and time, by path relative to the root.
void Walk(const std::string &root, const std::string &rel, std::map<std::string, std::pair<long long, long long>> &out) {
  std::error_code ec;
  fs::directory_iterator it(fs::u8path(rel.empty() ? root : root + "/" + rel), ec);
  for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
    const std::string name = it->path().filename().u8string();
    if (Skipped(name)) continue;
    const std::string path = Join(rel, name);
    std::error_code entryError;
    if (!it->is_symlink(entryError) && it->is_directory(entryError)) {
      out[path] = {-1, 0};
      Walk(root, path, out);
    } else {
      long long size = 0, mtime = 0;
      qvx_ServeStatFile(root + "/" + path, size, mtime);
      out[path] = {size, mtime};
    }
  }
}

}  // namespace

const char qvx_ServeGitIndexChange[] = ".git/index";

struct qvx_CServeWatcher::Impl {
  Impl(const std::string &r, Sink s, Tick t, qvx_CServeLog &l)
      : root(r), sink(std::move(s)), tick(std::move(t)), log(l), indexFile(qvx_CliGitIndexFileFor(r)) {}

  // The tree, and the git index under its own name.
  void Snapshot(std::map<std::string, std::pair<long long, long long>> &out) {
    Walk(root, std::string(), out);
    if (indexFile.empty()) return;
    long long size = -2, mtime = 0;
    qvx_ServeStatFile(indexFile, size, mtime);
    out[qvx_ServeGitIndexChange] = {size, mtime};
  }

  // The tree as the last walk found it, the one the next walk is compared with.
  std::map<std::string, std::pair<long long, long long>> before;

  void Poll() {
    std::map<std::string, std::pair<long long, long long>> now;
    while (!stop) {
      const Clock::time_point until = Clock::now() + std::chrono::seconds(1);
      while (!stop && Clock::now() < until) std::this_thread::sleep_for(std::chrono::milliseconds(50));
      if (stop) break;
      now.clear();
      Snapshot(now);
      std::vector<std::string> changed;
      for (const auto &entry : now) {
        const auto old = before.find(entry.first);
        if (old == before.end() || old->second != entry.second) changed.push_back(entry.first);
      }
      for (const auto &entry : before)
        if (!now.count(entry.first)) changed.push_back(entry.first);
      before.swap(now);
      if (!changed.empty()) sink(std::move(changed));
      tick();
    }
  }

#if defined(__linux__)
  // Watches rel and every folder under it; with report, also hands on what they hold.
  bool AddTree(const std::string &rel, std::set<std::string> &changed, bool report) {
    const std::string abs = rel.empty() ? root : root + "/" + rel;
    const int wd = inotify_add_watch(fd, abs.c_str(),
                                     IN_CREATE | IN_DELETE | IN_MODIFY | IN_CLOSE_WRITE | IN_MOVED_FROM | IN_MOVED_TO |
                                         IN_ATTRIB | IN_DELETE_SELF | IN_ONLYDIR | IN_DONT_FOLLOW);
    if (wd < 0) {
      if (errno == ENOSPC || errno == ENOMEM) {
        log.Line(root, "warning",
                 "inotify has no watches left (fs.inotify.max_user_watches); the tree is compared once a second "
                 "instead",
                 "tools/qvx-ilk/serve/serve_watcher.no_watches");
        return false;
      }
      return true;  // the folder went meanwhile: its removal is reported by its parent
    }
    folders[wd] = rel;
    std::error_code ec;
    fs::directory_iterator it(fs::u8path(abs), ec);
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
      const std::string name = it->path().filename().u8string();
      if (Skipped(name)) continue;
      const std::string path = Join(rel, name);
      if (report) changed.insert(path);
      std::error_code entryError;
      if (!it->is_symlink(entryError) && it->is_directory(entryError) && !AddTree(path, changed, report)) return false;
    }
    return true;
  }

  // Reads what inotify has; false when the watches ran out.
  bool Drain(std::set<std::string> &changed) {
    alignas(inotify_event) char buf[64 * 1024];
    for (;;) {
      const ssize_t len = read(fd, buf, sizeof buf);
      if (len <= 0) return true;
      for (ssize_t at = 0; at < len;) {
        const inotify_event *event = reinterpret_cast<const inotify_event *>(buf + at);
        at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        if (event->wd == indexWd) {
          if (event->len && std::strcmp(event->name, "index") == 0) changed.insert(qvx_ServeGitIndexChange);
          continue;
        }
        const auto folder = folders.find(event->wd);
        if (folder == folders.end()) continue;
        if (event->mask & (IN_IGNORED | IN_DELETE_SELF)) {
          if (event->mask & IN_IGNORED) folders.erase(folder);
          continue;
        }
        const std::string name = event->len ? std::string(event->name) : std::string();
        if (Skipped(name)) continue;
        const std::string path = Join(folder->second, name);
        changed.insert(path);
        if ((event->mask & IN_ISDIR) && (event->mask & (IN_CREATE | IN_MOVED_TO)) && !AddTree(path, changed, true))
          return false;
      }
    }
  }

  // Watches the whole tree; false when inotify cannot do the job, so that polling takes over.
  bool StartNotify() {
    fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd < 0) return false;
    std::set<std::string> changed;
    // git writes its index beside it and renames it into place.
    if (!indexFile.empty())
      indexWd = inotify_add_watch(fd, indexFile.substr(0, indexFile.size() - 6).c_str(),
                                  IN_CLOSE_WRITE | IN_MOVED_TO | IN_CREATE | IN_DELETE | IN_ONLYDIR);
    if (AddTree(std::string(), changed, false)) return true;
    close(fd);
    fd = -1;
    indexWd = -1;
    folders.clear();
    return false;
  }

  // Answers false when the watches ran out, so that polling takes over.
  bool Notify() {
    std::set<std::string> changed;
    bool ok = true;
    while (ok && !stop) {
      pollfd waits[2] = {{fd, POLLIN, 0}, {wake[0], POLLIN, 0}};
      const int ready = poll(waits, 2, 1000);
      if (ready > 0 && (waits[0].revents & POLLIN)) {
        // Gather what follows within a tenth of a second into one batch.
        const Clock::time_point until = Clock::now() + std::chrono::milliseconds(100);
        ok = Drain(changed);
        while (ok && !stop && Clock::now() < until) {
          pollfd more = {fd, POLLIN, 0};
          if (poll(&more, 1, 20) > 0) ok = Drain(changed);
        }
        if (!changed.empty()) sink(std::vector<std::string>(changed.begin(), changed.end()));
        changed.clear();
      }
      const Clock::time_point now = Clock::now();
      if (now - lastTick >= std::chrono::seconds(1)) {
        lastTick = now;
        tick();
      }
    }
    close(fd);
    fd = -1;
    indexWd = -1;
    folders.clear();
    return ok;
  }

  int fd = -1;
  int indexWd = -1;
  int wake[2] = {-1, -1};
  std::map<int, std::string> folders;
  Clock::time_point lastTick = Clock::now();
#endif

  // What is there when the watch starts is known; only what changes after is handed on.
  void Begin(bool polling) {
#if defined(__linux__)
    notifying = !polling && StartNotify();
    if (notifying) return;
#else
    (void)polling;
#endif
    Snapshot(before);
  }

  void Run() {
#if defined(__linux__)
    if (notifying) {
      if (Notify() || stop) return;
      Snapshot(before);
    }
#endif
    Poll();
  }

  bool notifying = false;

  std::string root;
  Sink sink;
  Tick tick;
  qvx_CServeLog &log;
  std::atomic<bool> stop{false};
  std::thread thread;
  std::string indexFile;  // absolute; empty outside a git work tree
};

qvx_CServeWatcher::qvx_CServeWatcher(const std::string &root, Sink sink, Tick tick, qvx_CServeLog &log)
    : m_impl(new Impl(root, std::move(sink), std::move(tick), log)) {}

qvx_CServeWatcher::~qvx_CServeWatcher() { Stop(); }

void qvx_CServeWatcher::Start(bool polling) {
#if defined(__linux__)
  if (pipe(m_impl->wake) != 0) m_impl->wake[0] = m_impl->wake[1] = -1;
#endif
  m_impl->Begin(polling);
  m_impl->thread = std::thread([this] { m_impl->Run(); });
}

void qvx_CServeWatcher::Stop() {
  if (!m_impl->thread.joinable()) return;
  m_impl->stop = true;
#if defined(__linux__)
  if (m_impl->wake[1] >= 0 && write(m_impl->wake[1], "x", 1) < 0) {
  }
#endif
  m_impl->thread.join();
#if defined(__linux__)
  for (int &end : m_impl->wake)
    if (end >= 0) close(end), end = -1;
#endif
}
