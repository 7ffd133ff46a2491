/*
 * Decides on which thread a request is answered. Handle runs on the request's own thread and
 * answers the routes marked fromIndex there, through FromIndex; everything else becomes a job for
 * the session's thread, where m_api answers it. A folder's answer may still need the session:
 * Entries then posts a job and blocks the request's thread until it is done. Searches, conflicts
 * and folders remembered as large first take one of a limited number of slots, so that they cannot
 * occupy all the cores together.
 */
#include "serve_dispatch.h"

#include <exception>
#include <future>
#include <memory>
#include <optional>
#include <thread>

#include "cli_context.h"
#include "quorvex_util/util_file_root.h"
#include "quorvex_util/util_msg.h"
#include "serve_answer.h"
#include "serve_gone.h"
#include "serve_guard.h"
#include "serve_test_gate.h"

namespace {

constexpr std::size_t kSearchLimit = 5000;
// A folder's answer past this many bytes (some thousand files) is large.
constexpr std::size_t kLargeAnswerBytes = 256 * 1024;

std::string Arg(const std::map<std::string, std::string> &query, const char *key) {
  const auto it = query.find(key);
  return it == query.end() ? std::string() : it->second;
}

// The calling thread's file root, set once and cleared when the thread ends.
void UseFileRoot(const std::string &root) {
  struct ThreadRoot {
    std::string root;
    ~ThreadRoot() {
      if (!root.empty()) qvx_CUtilFileRoot::Clear(this);
    }
  };
  thread_local ThreadRoot set;
  // The root is noted only once Set has succeeded, so a failed Set is tried again at the thread's
  // next request. The object's own address is the key, the same one its destructor clears.
  if (set.root != root && qvx_CUtilFileRoot::Set(&set, root.c_str())) set.root = root;
}

}  // namespace

void qvx_CServeDispatch::Handle(qvx_CServeRequest &&request, qvx_TServeReply reply) {
  std::string path;
  Query query;
  const bool parsed = request.ParseTarget(path, query);
  bool otherMethod = false;
  // A target that does not parse, or has no route, leaves route null and is queued like the rest,
  // so m_api makes its answer.
  const qvx_CServeRoute *route = parsed ? qvx_ServeRouteOf(path, request.method, otherMethod) : nullptr;
  if (route && route->fromIndex) {
    if (request.IsGone()) return qvx_ServeLogDropped(m_log, request, false);
    UseFileRoot(m_fileRoot);
    qvx_CServeResponse response;
    try {
      if (!FromIndex(request, route->id, query, response)) {
        if (request.IsGone()) qvx_ServeLogDropped(m_log, request, true);
        return;
      }
    } catch (...) {
      response = qvx_ServeFailed();
    }
    qvx_ServeLogRefused(m_log, request, path, response);
    reply(std::move(response));
    return;
  }
  const bool document = route && (route->id == qvx_EServeRoute::Item || route->id == qvx_EServeRoute::Raw) &&
                        m_project.KnownSize(Arg(query, "path")) >= qvx_ServeDocumentBytes;
  // The client is checked for again when the job runs, as it may have left while the job was
  // queued.
  auto job = [this, request = std::move(request), reply, document]() {
    if (request.IsGone()) return qvx_ServeLogDropped(m_log, request, false);
    if (document) qvx_ServeTestGate();
    m_api.Handle(request, reply);
  };
  if (document)
    m_owner.PostDocument(std::move(job));
  else
    m_owner.Post(std::move(job));
}

// Returns false when there is no answer to send, and Handle then does not call reply. A refusal
// counts as an answer: it fills response and returns true.
bool qvx_CServeDispatch::FromIndex(const qvx_CServeRequest &request, qvx_EServeRoute route, const Query &query,
                                   qvx_CServeResponse &response) {
  // Held until this method returns, so the slot also covers the time a large folder waits in
  // Entries.
  std::optional<qvx_CServeSlots::Hold> slot;
  const std::string rel = Arg(query, "path");
  if (route == qvx_EServeRoute::Search || route == qvx_EServeRoute::Conflicts ||
      (route == qvx_EServeRoute::Folder && WasLarge(rel))) {
    slot.emplace(m_largeSlots);
    // Its client may have left while it waited.
    if (request.IsGone()) return false;
  }
  if (route == qvx_EServeRoute::Project) {
    // The sequence number first: a change that the counts already hold comes again, none is missed.
    const long long seq = m_changes.GetSeq();
    nlohmann::ordered_json project = m_project.ProjectJson();
    project["seq"] = seq;
    response = qvx_ServeJson(project);
  } else if (route == qvx_EServeRoute::Search) {
    response.body = m_project.SearchBody(Arg(query, "name"), Arg(query, "kind"), kSearchLimit);
  } else if (route == qvx_EServeRoute::Conflicts) {
    response.body = m_project.ConflictsBody();
  } else {
    std::string abs, error;
    int status = 0;
    if (!qvx_ServeConfine(m_project.GetRoot(), rel, qvx_EServeConfine::Folder, abs, status, error)) {
      response = qvx_ServeError(status, error);
      return true;
    }
    status = m_project.FolderBody(rel, response.body, error,
                                  [this, &request](const std::vector<std::string> &rels, std::vector<std::string> &out) {
                                    return Entries(request, rels, out);
                                  });
    if (status == 0) return false;
    if (status != 200) response = qvx_ServeError(status, error);
    // An error's short body is noted too, which takes the folder off the large list until it next
    // gives a large answer.
    NoteSize(rel, response.body.size());
  }
  return true;
}

int qvx_CServeDispatch::LargeSlots() {
  // hardware_concurrency may return 0 when the count is unknown, so 0 and 1 both give one slot; 8
  // cores give 4.
  const unsigned cores = std::thread::hardware_concurrency();
  return cores < 2 ? 1 : static_cast<int>(cores / 2);
}

bool qvx_CServeDispatch::WasLarge(const std::string &folder) {
  const std::lock_guard<std::mutex> lock(m_largeMutex);
  return m_largeFolders.count(folder) > 0;
}

void qvx_CServeDispatch::NoteSize(const std::string &folder, std::size_t bytes) {
  const std::lock_guard<std::mutex> lock(m_largeMutex);
  if (bytes > kLargeAnswerBytes)
    m_largeFolders.insert(folder);
  else
    m_largeFolders.erase(folder);
}

// Must not be called on the session's thread, which would wait for a job that only it can run. out
// is replaced only on success.
bool qvx_CServeDispatch::Entries(const qvx_CServeRequest &request, const std::vector<std::string> &rels,
                                 std::vector<std::string> &out) {
  const auto done = std::make_shared<std::promise<bool>>();
  const auto entries = std::make_shared<std::vector<std::string>>();
  std::future<bool> answered = done->get_future();
  // The job takes its own copy of rels and of the gone flag, and shares the result vector, which
  // is read here only after the promise is set.
  m_owner.Post([this, rels, done, entries, gone = request.gone]() {
    try {
      done->set_value(m_project.ListingEntries(rels, *entries, [&gone] { return gone && gone->load(); }));
    } catch (...) {
      // Carries the exception over to the request's thread, where answered.get() throws it again.
      done->set_exception(std::current_exception());
    }
  });
  try {
    if (!answered.get()) return false;
  } catch (const std::future_error &) {
    return false;  // the session stopped before the job ran
  }
  out = std::move(*entries);
  return true;
}
