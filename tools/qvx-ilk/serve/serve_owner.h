// qvx_CServeOwner: the one thread that owns the editor session. The session and the ilks of
// the module are made for one thread (the module's contract: every call on the host's thread,
// no locks inside), and the host's counted objects count with plain ints, so the request
// threads and the watcher never touch them: they Post a job, which the owner runs in turn, and
// take its answer as plain data (strings, JSON) through a reply.
//
// Run runs jobs in the order posted until Stop; a job that throws is logged and the loop goes
// on. Jobs still queued at Stop are dropped unrun (their replies with them).
//
// Reading a large document holds the thread far longer than anything else, so such jobs wait in
// a queue of their own (PostDocument): the jobs posted after a waiting document may go before
// it, though never two documents in a row while other jobs wait, so that no other job waits
// behind more than one document; a document never goes before a job posted earlier (a change
// on disk, a save), and documents are read one at a time, in the order asked.
//
//   owner.Post([=] { reply(api.Handle(request)); });   // from any thread
//   owner.Run();                                         // on the session's thread
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>

#include "serve_log.h"

class qvx_CServeOwner {
 public:
  explicit qvx_CServeOwner(qvx_CServeLog &log) : m_log(log), m_stopped(false) {}

  void Post(std::function<void()> job);
  void PostDocument(std::function<void()> job);
  void Run();
  void Stop();

 private:
  qvx_CServeLog &m_log;
  std::mutex m_mutex;
  std::condition_variable m_wake;
  // Each job with the number of its posting.
  std::deque<std::pair<unsigned long long, std::function<void()>>> m_jobs;
  std::deque<std::pair<unsigned long long, std::function<void()>>> m_documents;
  bool m_stopped;
  unsigned long long m_posted = 0;
  bool m_documentLast = false;  // whether the job taken last was a document's
};
