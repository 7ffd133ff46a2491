/*
 * Serves HTTP from one io_context run by a pool of threads. Accept hands each new socket to a
 * Connection, which goes round from Read to OnRead, the handler and Write, then back to Read,
 * until an error or a closing answer. Replies may come from any thread, so they are posted to the
 * connection's strand, where its stream is used. Listen must succeed before Start, and Stop ends
 * the threads.
 */
#include "serve/serve_http.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <optional>
#include <thread>

#include <boost/asio/dispatch.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/strand.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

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

// A Connection refers to this object without owning it, and a reply held elsewhere keeps its
// Connection alive, so such replies must be gone before this object is destroyed.
struct qvx_CServeHttp::Impl {
  Impl(qvx_TServeHandler h, qvx_CServeLog &l) : handler(std::move(h)), log(l), acceptor(io) {}

  // Owned by the callbacks of its pending read, write or reply; when the last of them goes, the
  // connection is destroyed and its socket closes.
  class Connection : public std::enable_shared_from_this<Connection> {
   public:
    Connection(tcp::socket socket, Impl &impl) : m_stream(std::move(socket)), m_impl(impl) {
      beast::error_code ec;
      // Asked once, while the socket is open; a client that has already left is logged as "?".
      const tcp::endpoint peer = m_stream.socket().remote_endpoint(ec);
      m_peer = ec ? std::string("?") : peer.address().to_string() + ":" + std::to_string(peer.port());
    }

    void Start() {
      // shared_from_this works only once a shared_ptr owns the object, so this cannot be done in
      // the constructor. dispatch brings the first read onto the strand.
      asio::dispatch(m_stream.get_executor(), beast::bind_front_handler(&Connection::Read, shared_from_this()));
    }

   private:
    void Read() {
      // A parser takes one message only, so each request gets a new one. m_buffer is kept, as it
      // may already hold the start of the next request.
      m_parser.emplace();
      m_parser->header_limit(static_cast<std::uint32_t>(qvx_ServeHeaderLimit));
      m_parser->body_limit(qvx_ServeBodyLimit);
      // The time runs from here, so a kept connection that stays idle is closed after it too.
      m_stream.expires_after(std::chrono::seconds(qvx_ServeReadSeconds));
      http::async_read(m_stream, m_buffer, *m_parser, beast::bind_front_handler(&Connection::OnRead, shared_from_this()));
    }

    void OnRead(beast::error_code ec, std::size_t) {
      // The client has left or was too slow, or the operation was cancelled, so no answer is
      // tried.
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
        // Closes after the answer, because after a failed read it is not known where the next
        // request would begin.
        Write(std::move(response), true);
        return;
      }
      http::request<http::string_body> request = m_parser->release();
      qvx_CServeRequest req;
      req.method = std::string(request.method_string());
      req.target = std::string(request.target());
      // Lowered names are what Header looks up; of a repeated header the last value stays.
      for (const auto &field : request) req.headers[Lower(std::string(field.name_string()))] = std::string(field.value());
      req.body = std::move(request.body());
      req.peer = m_peer;
      const bool keepAlive = request.keep_alive();
      // The answer may take long (a long poll): no read deadline while it is awaited.
      m_stream.expires_never();
      const std::shared_ptr<Connection> self = shared_from_this();
      // A reply may be called at most once, since a second call would start a write over the
      // first. One dropped without a call releases self, which ends the connection.
      m_impl.handler(std::move(req), [self, keepAlive](qvx_CServeResponse response) {
        asio::post(self->m_stream.get_executor(), [self, keepAlive, response = std::move(response)]() mutable {
          self->Write(std::move(response), !keepAlive);
        });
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
      // set replaces a field of the same name, so the handler's headers win over those above.
      for (const auto &header : response.headers) res->set(header.first, header.second);
      res->body() = std::move(response.body);
      res->keep_alive(!close);
      // Sets Content-Length from the body, so it must come after the body is in place.
      res->prepare_payload();
      m_stream.expires_after(std::chrono::seconds(qvx_ServeReadSeconds));
      // async_write works on the message after this function has returned, so the callback holds
      // res until the write is done.
      http::async_write(m_stream, *res, [self = shared_from_this(), res, close](beast::error_code ec, std::size_t) {
        if (ec || close)
          self->Close();
        else
          self->Read();
      });
    }

    void Close() {
      beast::error_code ec;
      // The errors are ignored: the client may have closed first, and there is nothing left to do
      // for it.
      m_stream.socket().shutdown(tcp::socket::shutdown_send, ec);
      m_stream.socket().close(ec);
    }

    beast::tcp_stream m_stream;
    beast::flat_buffer m_buffer;
    std::optional<http::request_parser<http::string_body>> m_parser;
    Impl &m_impl;
    std::string m_peer;
  };

  void Accept() {
    // A strand for each socket keeps that connection's callbacks from running at the same time on
    // two threads.
    acceptor.async_accept(asio::make_strand(io), [this](beast::error_code ec, tcp::socket socket) {
      // A closed acceptor ends the chain. After any other error only that socket is skipped and
      // accepting goes on.
      if (ec == asio::error::operation_aborted || !acceptor.is_open()) return;
      if (!ec) std::make_shared<Connection>(std::move(socket), *this)->Start();
      Accept();
    });
  }

  qvx_TServeHandler handler;
  qvx_CServeLog &log;
  // Declared before acceptor, which is built on it and must be destroyed first.
  asio::io_context io;
  tcp::acceptor acceptor;
  std::vector<std::thread> threads;
};

qvx_CServeHttp::qvx_CServeHttp(qvx_TServeHandler handler, qvx_CServeLog &log)
    : m_impl(new Impl(std::move(handler), log)) {}

qvx_CServeHttp::~qvx_CServeHttp() { Stop(); }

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
  // Each step runs only if the one before succeeded, so ec holds the first failure. The message is
  // made from it before close reuses ec.
  if (!ec) acceptor.bind(endpoint, ec);
  if (!ec) acceptor.listen(asio::socket_base::max_listen_connections, ec);
  if (ec) {
    error = "cannot listen on " + address + ":" + std::to_string(port) + ": " + ec.message();
    acceptor.close(ec);
    return false;
  }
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
  // Makes a second call do nothing, such as the destructor's after an explicit Stop.
  if (m_impl->threads.empty()) return;
  asio::post(m_impl->io, [this] {
    beast::error_code ec;
    m_impl->acceptor.close(ec);
  });
  // Each run returns once its current callback ends, so a handler that blocks holds up the join.
  // Stop must not be called from a pool thread, which would then join itself.
  m_impl->io.stop();
  for (std::thread &thread : m_impl->threads) thread.join();
  m_impl->threads.clear();
}
