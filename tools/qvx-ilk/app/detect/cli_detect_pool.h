// Detection on every core. qvx_CliDetectOnWorkers runs the walk on a thread of its own, has each
// file decided by one of up to `jobs` workers, and hands the decisions to `take` on the calling
// thread in the walk's order, so that what detect prints is the same at every number of jobs.
//
// Each worker also makes its files' lines of output (setup.makeLine), so that the
// calling thread only writes them.
//
// Each worker has a session of its own (environment, configuration, root ilk), made, loaded,
// used and destroyed on the worker's thread: the project root is per thread, the module is only
// ever called on the thread of the session that made its objects, and nothing of one session is
// seen by another. A worker's reports are held (cli_held_report.h) and handed to `take` with the
// file they came with, after the walk's reports made on the way to that file; the walk's reports
// after the last file go to `show` at the end. A worker whose session does not load as the
// program's did (the configuration was changed meanwhile, or memory ran out) stops the detection
// with an error that `show` is given. A failure thrown on another thread (memory that runs out)
// is thrown again on the calling thread where that file's turn comes, once every thread has
// stopped.
//
// The workers also enter the folders that the walk is about to enter (walk/cli_walk_ahead.h),
// before they take files, so that the walk itself does little more than hand out the files.
//
// Memory stays flat: at most a window of files (a few dozen a worker) lies between the walk and
// `take`, and the walk waits while it is full; a few folders a worker are entered ahead. Workers start as files come, so a short list does
// not load a session for every core. `take` answering false (the output failed) ends the scan.
//
//   qvx_CCliWalkSkips skips = qvx_CliDetectOnWorkers(setup, walk, take, show);
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "detect/cli_detect_decide.h"
#include "editor/editor_session.h"
#include "detect/cli_held_report.h"
#include "walk/cli_walk.h"

struct qvx_CCliDetectPoolSetup {
  std::string cfgPath;                 // absolute
  qvx_CEditorSessionOptions options;   // with the project root made absolute
  bool all = false;                    // --all
  int jobs = 2;
  std::vector<std::string> leafDescs;  // the program's session's, which every worker must share
  std::vector<std::string> leafIcons;
  // Makes each file's line of output on its worker: a call that touches nothing shared.
  std::function<void(const qvx_CCliDetectRecord &record, std::string &line)> makeLine;
};

// Walks every file, reporting to handler and entering folders ahead through helper, and hands
// each file to push (which may take its strings) until push answers false.
using qvx_TCliDetectWalk = std::function<qvx_CCliWalkSkips(qvx_CUtilMsgHandler *handler, qvx_CCliWalkHelper *helper,
                                                           const std::function<bool(qvx_CCliWalkEntry &)> &push)>;
using qvx_TCliDetectTake = std::function<bool(const qvx_CCliWalkEntry &entry,
                                              const std::vector<qvx_CCliHeldReport> &reports,
                                              const qvx_CCliDetectDecision &decision)>;
using qvx_TCliDetectShow = std::function<void(const std::vector<qvx_CCliHeldReport> &reports)>;

qvx_CCliWalkSkips qvx_CliDetectOnWorkers(const qvx_CCliDetectPoolSetup &setup, const qvx_TCliDetectWalk &walk,
                                         const qvx_TCliDetectTake &take, const qvx_TCliDetectShow &show);

// The number of cores this process may run on (its affinity where the system tells it), at
// least 1: detect's default number of jobs.
int qvx_CliCoreCnt();
