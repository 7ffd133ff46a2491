#include "serve_http.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <limits>
#include <mutex>
#include <optional>
#include <set>
#include <thread>

#include <boost/asio/dispatch.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#if !defined(_WIN32)
#  include <fcntl.h>
#  include <sys/resource.h>
#  include <unistd.h>
#endif

namespace {

// "1 connection", "2 connections": a count with its noun.
std::string Counted(long long cnt, const char *one, const char *many) {
  return std::to_string(cnt) + " " + (cnt == 1 ? one : many);
}

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

// Descriptors kept for what the connections' requests open (files read and saved, folders listed),
// the watcher and the log: connections past the process's limit less these shed idle ones.
constexpr std::size_t kSpareDescriptors = 32;
// How long a connection answered 503 may take to send its request, holding the reserve.
constexpr int kRefusedReadSeconds = 5;
// Out of descriptors with nothing to shed: how long before accepting is tried again, unless a
// connection closes first.
constexpr auto kAcceptBackoff = std::chrono::milliseconds(100);
// A shortage ends at a connection served in full this long after the last one that was not.
constexpr auto kShortageQuiet = std::chrono::seconds(1);

// base-uri, form-action and frame-ancestors do not fall back to default-src, so they are spelled
// out. Inline scripts and styles are not allowed by this policy, so the page has to load them from
// files.
const char kPolicy[] =
    "default-src 'self'; img-src 'self' data: blob:; media-src 'self'; style-src 'self'; script-src 'self'; "
    "connect-src 'self'; object-src 'none'; base-uri 'none'; form-action 'none'; frame-ancestors 'none'";

std::string Lower(std::string text) {
  // std::tolower is undefined for negative values, hence the unsigned char parameter.
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

// Builds the JSON by hand: quotes and backslashes are escaped, and control characters, which JSON
// does not allow raw in a string, are dropped.
std::string ErrorBody(const std::string &text) {
  std::string escaped;
  for (const char c : text) {
    if (c == '"' || c == '\\') escaped += '\\';
    if (static_cast<unsigned char>(c) >= 0x20) escaped += c;
  }
  return "{\"error\":\"" + escaped + "\"}";
}

int HexVal(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool Decode(const std::string &text, bool plusIsSpace, std::string &out) {
  out.clear();
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%') {
      // Both digits must be there: "%4" at the end has i + 2 equal to the size and is refused.
      if (i + 2 >= text.size()) return false;
      const int high = HexVal(text[i + 1]), low = HexVal(text[i + 2]);
      if (high < 0 || low < 0 || (high == 0 && low == 0)) return false;
      // For %2F this is 2 * 16 + 15 = 47, the slash.
      out += static_cast<char>(high * 16 + low);
      i += 2;
    } else {
      out += plusIsSpace && text[i] == '+' ? ' ' : text[i];
    }
  }
  return true;
}

}  // namespace

// Splits first and decodes after, so that an escaped %3F, %26 or %3D stays part of a name or value
// and separates nothing. On false, path and query may be partly filled.
bool qvx_CServeRequest::ParseTarget(std::string &path, std::map<std::string, std::string> &query) const {
  const std::size_t mark = target.find('?');
  if (!Decode(target.substr(0, mark), false, path)) return false;
  query.clear();
  if (mark == std::string::npos) return true;
  const std::string rest = target.substr(mark + 1);
  for (std::size_t start = 0; start <= rest.size();) {
    std::size_t end = rest.find('&', start);
    if (end == std::string::npos) end = rest.size();
    const std::string pair = rest.substr(start, end - start);
    if (!pair.empty()) {
      const std::size_t eq = pair.find('=');
      std::string key, value;
      if (!Decode(pair.substr(0, eq), true, key) ||
          !Decode(eq == std::string::npos ? std::string() : pair.substr(eq + 1), true, value))
        return false;
      // A repeated key keeps its last value: a=1&b&a=2 gives a as 2 and b as empty.
      query[key] = value;
    }
    start = end + 1;
  }
  return true;
}

struct qvx_CServeHttp::Impl {
  Impl(qvx_TServeHandler h, qvx_CServeLog &l) : handler(std::move(h)), log(l), acceptor(io) {}

  class Connection : public std::enable_shared_from_this<Connection> {
   public:
    // refused: the server has no descriptors to spare, so its request is answered 503.
    Connection(tcp::socket socket, Impl &impl, bool refused)
        : m_stream(std::move(socket)), m_impl(impl), m_refused(refused) {
      beast::error_code ec;
      const tcp::endpoint peer = m_stream.socket().remote_endpoint(ec);
      m_peer = ec ? std::string("?") : peer.address().to_string() + ":" + std::to_string(peer.port());
      const std::lock_guard<std::mutex> lock(m_impl.connMutex);
      m_impl.live.insert(this);
    }

    ~Connection() { Leave(); }

    void Start() {
      // shared_from_this works only once a shared_ptr owns the object, so this cannot be done in
      // the constructor. dispatch brings the first read onto the strand.
      asio::dispatch(m_stream.get_executor(), beast::bind_front_handler(&Connection::Read, shared_from_this()));
    }

    // Closes the connection, on its strand, if it still waits for a request then.
    void PostShed() {
      asio::post(m_stream.get_executor(), [self = shared_from_this()] { self->Shed(); });
    }

    // Guarded by the server's connMutex: whether the connection waits for a request, since when
    // (a count: the lower, the longer), and whether it is being shed.
    bool m_idle = false;
    unsigned long long m_idleSince = 0;
    bool m_shedding = false;

   private:
    void Shed() {
      bool idle = false;
      {
        const std::lock_guard<std::mutex> lock(m_impl.connMutex);
        idle = m_idle;
        if (m_shedding) --m_impl.shedding;
        m_shedding = false;
      }
      if (idle)
        Close();
      else
        m_impl.DescriptorFreed();  // none was, but the accepting must not wait for it
    }

    // Out of the server's connections: its descriptor is closed, or about to be.
    void Leave() {
      const std::lock_guard<std::mutex> lock(m_impl.connMutex);
      if (m_impl.live.erase(this) && m_shedding) --m_impl.shedding;
      m_shedding = false;
    }

    void SetIdle(bool idle) {
      const std::lock_guard<std::mutex> lock(m_impl.connMutex);
      m_idle = idle;
      if (idle) m_idleSince = ++m_impl.idleClock;
    }

    void Read() {
      m_parser.emplace();
      m_parser->header_limit(static_cast<std::uint32_t>(qvx_ServeHeaderLimit));
      m_parser->body_limit(qvx_ServeBodyLimit);
      m_stream.expires_after(std::chrono::seconds(m_refused ? kRefusedReadSeconds : qvx_ServeReadSeconds));
      if (!m_refused) SetIdle(true);
      http::async_read(m_stream, m_buffer, *m_parser, beast::bind_front_handler(&Connection::OnRead, shared_from_this()));
    }

    void OnRead(beast::error_code ec, std::size_t) {
      SetIdle(false);
      // Closed meanwhile, its client gone (WatchForLeave): nothing to read or answer.
      if (m_closed) return;
      if (ec == http::error::end_of_stream || ec == beast::error::timeout || ec == asio::error::operation_aborted ||
          ec == asio::error::connection_reset || ec == asio::error::eof) {
        Close();
        return;
      }
      if (ec) {
        int status = 400;
        std::string text = "The request is malformed: " + ec.message() + ".";
        if (ec == http::error::header_limit) {
          status = 431;
          text = "The request line and headers are larger than " + std::to_string(qvx_ServeHeaderLimit) + " bytes.";
        } else if (ec == http::error::body_limit) {
          status = 413;
          text = "The request body is larger than " + std::to_string(qvx_ServeBodyLimit) + " bytes.";
        }
        m_impl.log.Line(m_peer, "warning", "refused a request (" + std::to_string(status) + "): " + text,
                        "tools/qvx-ilk/serve/serve_http.refused");
        qvx_CServeResponse response;
        response.status = status;
        response.body = ErrorBody(text);
        Write(std::move(response), true);
        return;
      }
      if (m_refused) {
        // Its request read, so that closing after the answer does not reset it away.
        qvx_CServeResponse response;
        response.status = 503;
        response.body = ErrorBody("The server has no file descriptors to spare for another connection; try again shortly.");
        response.headers.emplace_back("Retry-After", "1");
        Write(std::move(response), true);
        return;
      }
      http::request<http::string_body> request = m_parser->release();
      qvx_CServeRequest req;
      req.method = std::string(request.method_string());
      req.target = std::string(request.target());
      for (const auto &field : request) req.headers[Lower(std::string(field.name_string()))] = std::string(field.value());
      req.body = std::move(request.body());
      req.peer = m_peer;
      const bool keepAlive = request.keep_alive();
      // The answer may take long (a long poll): no read deadline while it is awaited.
      m_stream.expires_never();
      const auto gone = std::make_shared<std::atomic<bool>>(false);
      req.gone = gone;
      WatchForLeave(gone);
      const std::shared_ptr<Connection> self = shared_from_this();
      m_impl.handler(std::move(req), [self, keepAlive](qvx_CServeResponse response) {
        asio::post(self->m_stream.get_executor(), [self, keepAlive, response = std::move(response)]() mutable {
          self->Write(std::move(response), !keepAlive);
        });
      });
    }

    // While the answer is awaited: a client that closes or resets the connection has gone, and
    // its request is told so; a client that sends more (a next request, pipelined) is left alone.
    void WatchForLeave(const std::shared_ptr<std::atomic<bool>> &gone) {
      m_stream.socket().async_wait(
          tcp::socket::wait_read, [self = shared_from_this(), gone](beast::error_code ec) {
            if (ec || self->m_closed) return;
            char byte = 0;
            beast::error_code peek;
            tcp::socket &socket = self->m_stream.socket();
            socket.non_blocking(true, peek);
            const std::size_t got = peek ? 0 : socket.receive(asio::buffer(&byte, 1), tcp::socket::message_peek, peek);
            if (peek == asio::error::would_block || peek == asio::error::try_again) {
              self->WatchForLeave(gone);
              return;
            }
            if (got > 0 && !peek) return;
            gone->store(true, std::memory_order_relaxed);
            self->Close();
          });
    }

    void Write(qvx_CServeResponse response, bool close) {
      auto res = std::make_shared<http::response<http::string_body>>();
      res->version(11);
      res->result(static_cast<http::status>(response.status));
      res->set(http::field::server, "qvx-ilk");
      res->set(http::field::content_type, response.contentType);
      res->set(http::field::cache_control, "no-store");
      res->set("X-Content-Type-Options", "nosniff");
      res->set("Referrer-Policy", "no-referrer");
      res->set("Content-Security-Policy", kPolicy);
      for (const auto &header : response.headers) res->set(header.first, header.second);
      res->body() = std::move(response.body);
      res->keep_alive(!close);
      res->prepare_payload();
      m_stream.expires_after(std::chrono::seconds(qvx_ServeReadSeconds));
      http::async_write(m_stream, *res, [self = shared_from_this(), res, close](beast::error_code ec, std::size_t) {
        if (ec || close || self->m_closed)
          self->Close();
        else
          self->Read();
      });
    }

    void Close() {
      if (m_closed) return;
      m_closed = true;
      beast::error_code ec;
      m_stream.socket().shutdown(tcp::socket::shutdown_send, ec);
      m_stream.socket().close(ec);
      Leave();
      m_impl.DescriptorFreed();
    }

    beast::tcp_stream m_stream;
    beast::flat_buffer m_buffer;
    std::optional<http::request_parser<http::string_body>> m_parser;
    Impl &m_impl;
    std::string m_peer;
    const bool m_refused;
    bool m_closed = false;
  };

  // Accepting, and everything it keeps, happens on acceptStrand.
  void Accept() {
    acceptor.async_accept(asio::make_strand(io), asio::bind_executor(acceptStrand, [this](beast::error_code ec,
                                                                                          tcp::socket socket) {
      if (ec == asio::error::operation_aborted || !acceptor.is_open()) return;
      if (ec == asio::error::no_descriptors || ec == boost::system::errc::too_many_files_open_in_system ||
          ec == asio::error::no_buffer_space || ec == asio::error::no_memory) {
        // Accepting again at once would fail again at once: make room, then wait for it.
        ++shortage.failedAccepts;
        Short();
        if (!ShedOldestIdle()) RefuseWithReserve();
        WaitForDescriptor();
        return;
      }
      if (!ec) Admit(std::move(socket), false);
      Accept();
    }));
  }

  // The most connections at once: the process's descriptor limit less the spare ones.
  static std::size_t MaxConnections() {
#if defined(_WIN32)
    return std::numeric_limits<std::size_t>::max();
#else
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY ||
        limit.rlim_cur >= std::numeric_limits<std::size_t>::max())
      return std::numeric_limits<std::size_t>::max();
    const std::size_t soft = static_cast<std::size_t>(limit.rlim_cur);
    return soft > 2 * kSpareDescriptors ? soft - kSpareDescriptors : soft / 2;
#endif
  }

  // Serves a newcomer, or answers it 503 (refused, or at the most connections with none idle).
  void Admit(tcp::socket socket, bool refused) {
    std::size_t open = 0;
    {
      const std::lock_guard<std::mutex> lock(connMutex);
      open = live.size() - shedding;
    }
    if (!refused && open >= MaxConnections()) {
      Short();
      if (!ShedOldestIdle()) refused = true;
    } else if (!refused && shortage.open && std::chrono::steady_clock::now() - shortage.last >= kShortageQuiet) {
      EndShortage();
    }
    if (refused) ++shortage.refused;
    std::make_shared<Connection>(std::move(socket), *this, refused)->Start();
  }

  // Closes the connection that has waited longest for a request; false when none waits.
  bool ShedOldestIdle() {
    std::shared_ptr<Connection> oldest;
    {
      const std::lock_guard<std::mutex> lock(connMutex);
      while (!oldest) {
        Connection *found = nullptr;
        for (Connection *connection : live)
          if (connection->m_idle && !connection->m_shedding && (!found || connection->m_idleSince < found->m_idleSince))
            found = connection;
        if (!found) return false;
        found->m_shedding = true;
        // Null when it is being destroyed, and its descriptor freed anyway: the next one.
        oldest = found->weak_from_this().lock();
      }
      ++shedding;
    }
    ++shortage.shed;
    oldest->PostShed();
    return true;
  }

  // The reserve descriptor given up for one newcomer, which is answered 503 and closed; the
  // reserve is taken back when a descriptor is free again (Resume).
  void RefuseWithReserve() {
#if !defined(_WIN32)
    if (reserve < 0) return;
    ::close(reserve);
    reserve = -1;
    beast::error_code ec;
    tcp::socket socket(asio::make_strand(io));
    acceptor.non_blocking(true, ec);
    if (!ec) acceptor.accept(socket, ec);
    beast::error_code restore;
    acceptor.non_blocking(false, restore);
    if (ec) {
      // No newcomer after all (the failed accept was only tried), or the descriptor went elsewhere.
      TakeReserve();
      return;
    }
    Admit(std::move(socket), true);
#endif
  }

  // Whether the reserve is held, or there is none to hold (Windows, or none could be had at the start).
  bool TakeReserve() {
#if !defined(_WIN32)
    if (reserve < 0 && hasReserve) reserve = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    return reserve >= 0 || !hasReserve;
#else
    return true;
#endif
  }

  void WaitForDescriptor() {
    waiting = true;
    const unsigned wait = ++waitCount;
    backoff.expires_after(kAcceptBackoff);
    backoff.async_wait(asio::bind_executor(acceptStrand, [this, wait](beast::error_code ec) {
      if (ec || !waiting || wait != waitCount) return;
      waiting = false;
      Resume();
    }));
  }

  // A connection closed (or a shed found none to close); from any thread.
  void DescriptorFreed() {
    if (stopping) return;
    asio::post(acceptStrand, [this] {
      if (!waiting) return;
      waiting = false;
      backoff.cancel();
      Resume();
    });
  }

  // Accepts again once a newcomer waits, the reserve taken back first: while it cannot be, no
  // newcomer could be given a descriptor either.
  void Resume() {
    if (!TakeReserve()) {
      WaitForDescriptor();
      return;
    }
    acceptor.async_wait(tcp::acceptor::wait_read, asio::bind_executor(acceptStrand, [this](beast::error_code ec) {
      if (ec == asio::error::operation_aborted || !acceptor.is_open()) return;
      Accept();
    }));
  }

  // A shortage is told once when it starts, and once with its counts when it ends.
  void Short() {
    shortage.last = std::chrono::steady_clock::now();
    if (shortage.open) return;
    shortage.open = true;
    std::size_t open = 0;
    {
      const std::lock_guard<std::mutex> lock(connMutex);
      open = live.size();
    }
    log.Line(where, "warning",
             "File descriptors run short (" + Counted(static_cast<long long>(open), "connection", "connections") +
                 " open): the connections that wait longest for a request are closed, and while none "
                 "waits, new ones are answered 503. Said once while it lasts.",
             "tools/qvx-ilk/serve/serve_http.no_descriptors");
  }

  void EndShortage() {
    if (!shortage.open) return;
    log.Line(where, "note",
             "File descriptors suffice again; meanwhile " +
                 Counted(shortage.shed, "idle connection was", "idle connections were") + " closed, " +
                 std::to_string(shortage.refused) + " answered 503, and " +
                 Counted(shortage.failedAccepts, "accept", "accepts") + " failed for want of a descriptor.",
             "tools/qvx-ilk/serve/serve_http.descriptors_back");
    shortage = Shortage();
  }

  qvx_TServeHandler handler;
  qvx_CServeLog &log;
  // The connections open (their sockets not closed), before io: a connection destroyed with io's
  // handlers leaves them.
  std::mutex connMutex;
  std::set<Connection *> live;
  std::size_t shedding = 0;  // of them, those marked to be shed
  unsigned long long idleClock = 0;
  asio::io_context io;
  tcp::acceptor acceptor;
  asio::strand<asio::io_context::executor_type> acceptStrand{io.get_executor()};
  asio::steady_timer backoff{acceptStrand};
  std::vector<std::thread> threads;
  std::atomic<bool> stopping{false};
  std::string where;  // the address served, where the log's lines of the server itself are located

  // On acceptStrand: a descriptor held back, to answer one newcomer 503 when none is left
  // (POSIX), whether accepting waits for a descriptor, and the shortage under way.
  int reserve = -1;
  bool hasReserve = true;
  bool waiting = false;
  unsigned waitCount = 0;
  struct Shortage {
    bool open = false;
    std::chrono::steady_clock::time_point last;
    long long shed = 0, refused = 0, failedAccepts = 0;
  } shortage;
};

qvx_CServeHttp::qvx_CServeHttp(qvx_TServeHandler handler, qvx_CServeLog &log)
    : m_impl(new Impl(std::move(handler), log)) {
  // Early, while the lowest descriptors are free: the one that a newcomer takes when it is given up.
  m_impl->hasReserve = m_impl->TakeReserve() && m_impl->reserve >= 0;
}

qvx_CServeHttp::~qvx_CServeHttp() {
  Stop();
#if !defined(_WIN32)
  if (m_impl->reserve >= 0) ::close(m_impl->reserve);
#endif
}

bool qvx_CServeHttp::Listen(const std::string &address, unsigned short port, std::string &error) {
  beast::error_code ec;
  const asio::ip::address addr = asio::ip::make_address(address, ec);
  if (ec) {
    error = "\"" + address + "\" is not an IP address";
    return false;
  }
  const tcp::endpoint endpoint(addr, port);
  tcp::acceptor &acceptor = m_impl->acceptor;
  acceptor.open(endpoint.protocol(), ec);
#if !defined(_WIN32)
  // A restarted server takes its port back at once; on Windows this option would let another
  // program take a port in use.
  if (!ec) acceptor.set_option(asio::socket_base::reuse_address(true), ec);
#endif
  if (!ec) acceptor.bind(endpoint, ec);
  if (!ec) acceptor.listen(asio::socket_base::max_listen_connections, ec);
  if (ec) {
    error = "cannot listen on " + address + ":" + std::to_string(port) + ": " + ec.message();
    acceptor.close(ec);
    return false;
  }
  const tcp::endpoint bound = acceptor.local_endpoint(ec);
  m_impl->where = bound.address().is_v6() ? "[" + address + "]:" + std::to_string(bound.port())
                                          : address + ":" + std::to_string(bound.port());
  return true;
}

unsigned short qvx_CServeHttp::GetPort() const {
  beast::error_code ec;
  // Asked of the socket, so that after Listen with port 0 it gives the port the system chose; on
  // an error it gives 0.
  return m_impl->acceptor.local_endpoint(ec).port();
}

void qvx_CServeHttp::Start(int threads) {
  // Must come before the threads: run returns at once when there is no work, and the pending
  // accept is the first work.
  m_impl->Accept();
  for (int i = 0; i < threads; ++i) m_impl->threads.emplace_back([this] { m_impl->io.run(); });
}

void qvx_CServeHttp::Stop() {
  if (m_impl->threads.empty()) return;
  m_impl->stopping = true;
  asio::post(m_impl->acceptStrand, [this] {
    beast::error_code ec;
    m_impl->acceptor.close(ec);
  });
  m_impl->io.stop();
  for (std::thread &thread : m_impl->threads) thread.join();
  m_impl->threads.clear();
  m_impl->EndShortage();
}
