// qvx_CServeHttp: the HTTP/1.1 server under the asset browser, on Boost.Beast over Asio. It
// accepts on one address and answers on a pool of threads; every request goes to the handler,
// which answers through the reply it is given, from any thread and at any later time (a long
// poll answers when something changes). Connections stay open between requests (keep-alive).
// While a request waits for its answer the connection watches its socket: a client that closes
// it (or resets it) has gone, which the request's IsGone tells, so that its work is dropped or
// given up (the connection is closed at once).
//
// Bounds: the request line and headers together at most qvx_ServeHeaderLimit bytes (431 past
// it), a body at most qvx_ServeBodyLimit (413), and a client must send a whole request within
// qvx_ServeReadSeconds (the connection is closed otherwise). Each refusal that the server makes
// itself is a plain error answer and a line in the log. Every answer says no-store, nosniff and
// a content security policy that lets the page load only its own files.
//
// File descriptors: connections are kept within the process's limit less a few spare ones (for
// the files that requests open). Past it, or when accept() finds no descriptor, the connection
// that has waited longest for a request is closed; while none waits, a newcomer is answered 503
// through a reserve descriptor held for the purpose (POSIX), and accepting waits for a
// connection to close, or a short back-off, before it tries again, so that it never spins. A
// shortage is one line in the log when it starts and one with its counts when it ends.
//
//   qvx_CServeHttp http(handler, log);
//   if (!http.Listen("127.0.0.1", 8765, error)) ...
//   http.Start(4);  ...  http.Stop();
#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "serve_log.h"

constexpr std::size_t qvx_ServeHeaderLimit = 16 * 1024;
constexpr std::size_t qvx_ServeBodyLimit = 1024 * 1024;
constexpr int qvx_ServeReadSeconds = 30;

struct qvx_CServeRequest {
  std::string method;
  std::string target;  // as sent: path and query
  std::map<std::string, std::string> headers;  // names in lower case
  std::string body;
  std::string peer;  // "ADDRESS:PORT"
  // Set, from the connection's thread, when the client closes its connection before the answer.
  std::shared_ptr<const std::atomic<bool>> gone;

  bool IsGone() const { return gone && gone->load(std::memory_order_relaxed); }

  // The target's path and query, percent-decoded ('+' in the query is a space); false when an
  // escape is malformed or decodes to a zero byte.
  bool ParseTarget(std::string &path, std::map<std::string, std::string> &query) const;
  // The header's value, or empty.
  std::string Header(const std::string &lowerName) const {
    const auto it = headers.find(lowerName);
    return it == headers.end() ? std::string() : it->second;
  }
};

struct qvx_CServeResponse {
  int status = 200;
  std::string contentType = "application/json";
  std::string body;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string error;  // a refusal's text, for the log (serve_answer.h)
};

using qvx_TServeReply = std::function<void(qvx_CServeResponse)>;
using qvx_TServeHandler = std::function<void(qvx_CServeRequest &&, qvx_TServeReply)>;

class qvx_CServeHttp {
 public:
  qvx_CServeHttp(qvx_TServeHandler handler, qvx_CServeLog &log);
  ~qvx_CServeHttp();
  qvx_CServeHttp(const qvx_CServeHttp &) = delete;
  qvx_CServeHttp &operator=(const qvx_CServeHttp &) = delete;

  // Binds address:port (port 0: a free one). On failure answers false with the reason in error.
  bool Listen(const std::string &address, unsigned short port, std::string &error);
  unsigned short GetPort() const;
  // Starts accepting, with threads threads answering.
  void Start(int threads);
  // Stops accepting and answering and joins the threads; replies made later go nowhere.
  void Stop();

 private:
  struct Impl;
  std::unique_ptr<Impl> m_impl;
};
