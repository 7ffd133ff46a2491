// qvx_CServeWatcher: a thread of its own that watches the project tree and hands on the paths
// that changed (files made, changed or removed, folders made or removed), relative to the root,
// in batches gathered over a tenth of a second: a save that writes a temporary file and renames
// it is one batch. It also calls tick about once a second, for the session's thread to answer
// long polls that have waited long enough. Both callbacks run on the watcher's thread, so they
// may only hand work on (serve_owner.h).
//
// On Linux it uses inotify, one watch per folder (a folder that appears is watched at once and
// what it already holds is reported); where inotify is not there or runs out of watches, and on
// other systems, it compares a walk of the tree with the one a second before. Hidden entries
// (a name that starts with '.') and version-control folders are left out, as the browser
// leaves them out; links to folders are not followed. The index of the git work tree that the
// root lies in is watched too (what it tracks is shown whatever the ignore rules say): a change
// of it is handed on as the path qvx_ServeGitIndexChange.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "serve_log.h"

extern const char qvx_ServeGitIndexChange[];  // ".git/index"

class qvx_CServeWatcher {
 public:
  using Sink = std::function<void(std::vector<std::string> paths)>;
  using Tick = std::function<void()>;

  qvx_CServeWatcher(const std::string &root, Sink sink, Tick tick, qvx_CServeLog &log);
  ~qvx_CServeWatcher();
  qvx_CServeWatcher(const qvx_CServeWatcher &) = delete;
  qvx_CServeWatcher &operator=(const qvx_CServeWatcher &) = delete;

  // Starts watching: every change after Start returns is handed on. polling: compare walks even
  // where inotify is there.
  void Start(bool polling);
  void Stop();

 private:
  struct Impl;
  std::unique_ptr<Impl> m_impl;
};
