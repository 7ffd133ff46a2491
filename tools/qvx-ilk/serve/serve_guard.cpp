#include "serve/serve_guard.h"

#include <filesystem>
#include <random>
#include <system_error>

#include <boost/asio/ip/address.hpp>
#include <nlohmann/json.hpp>

#include "quorvex_util/util_file_beneath.h"

namespace {

namespace fs = std::filesystem;

bool IsWildcard(const std::string &bind) { return bind == "0.0.0.0" || bind == "::"; }

bool IsLoopback(const std::string &address) {
  boost::system::error_code ec;
  const boost::asio::ip::address addr = boost::asio::ip::make_address(address, ec);
  return !ec && addr.is_loopback();
}

// Equal in time that does not depend on where they differ.
bool SameSecret(const std::string &a, const std::string &b) {
  if (a.size() != b.size()) return false;
  unsigned char diff = 0;
  for (std::size_t i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
  return diff == 0;
}

bool Refuse(qvx_CServeResponse &refusal, std::string &ident, int status, const char *name, const std::string &text) {
  refusal = qvx_ServeError(status, text);
  ident = std::string("tools/qvx-ilk/serve/serve_guard.") + name;
  return false;
}

}  // namespace

qvx_CServeResponse qvx_ServeError(int status, const std::string &text) {
  qvx_CServeResponse response;
  response.status = status;
  response.body = nlohmann::json({{"error", text}}).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  return response;
}

std::string qvx_ServeNewToken() {
  std::random_device random;
  std::string token;
  static const char kHex[] = "0123456789abcdef";
  for (int i = 0; i < 32; ++i) token += kHex[random() & 15];
  return token;
}

qvx_CServeGuard::qvx_CServeGuard(const std::string &bindAddress, unsigned short port, const std::string &token)
    : m_bind(bindAddress), m_port(std::to_string(port)), m_token(token) {}

bool qvx_CServeGuard::HostAllowed(const std::string &host) const {
  std::string name = host, port;
  if (!name.empty() && name[0] == '[') {  // [v6]:port
    const std::size_t close = name.find(']');
    if (close == std::string::npos) return false;
    port = close + 1 < name.size() && name[close + 1] == ':' ? name.substr(close + 2) : std::string();
    name = name.substr(1, close - 1);
  } else {
    const std::size_t colon = name.rfind(':');
    if (colon != std::string::npos) {
      port = name.substr(colon + 1);
      name = name.substr(0, colon);
    }
  }
  if (port.empty() ? m_port != "80" : port != m_port) return false;
  if (name == "localhost") return IsLoopback(m_bind) || IsWildcard(m_bind);
  boost::system::error_code ec;
  const boost::asio::ip::address addr = boost::asio::ip::make_address(name, ec);
  if (ec) return false;  // a name: only an IP literal or localhost is this machine for sure
  if (IsWildcard(m_bind)) return true;
  const boost::asio::ip::address bound = boost::asio::ip::make_address(m_bind, ec);
  return !ec && bound == addr;
}

bool qvx_CServeGuard::Check(const qvx_CServeRequest &request, qvx_CServeResponse &refusal, std::string &ident) const {
  if (request.method != "GET" && request.method != "POST")
    return Refuse(refusal, ident, 405, "bad_method",
                  "The method " + request.method + " is not served here; the asset browser uses GET and POST.");
  const std::string host = request.Header("host");
  if (!HostAllowed(host))
    return Refuse(refusal, ident, 403, "bad_host",
                  "The Host header \"" + host + "\" is not this server's address (port " + m_port +
                      "); the page is served only under its own address.");
  if (request.method != "POST") return true;
  const std::string origin = request.Header("origin");
  if (!origin.empty() && origin != "http://" + host)
    return Refuse(refusal, ident, 403, "foreign_origin",
                  "The request comes from the page at \"" + origin + "\", not from this server's own page.");
  if (request.Header("sec-fetch-site") == "cross-site")
    return Refuse(refusal, ident, 403, "cross_site", "The browser marks this request as sent by another site.");
  if (!SameSecret(request.Header("x-qvx-token"), m_token)) {
    Refuse(refusal, ident, 403, "bad_token",
           "The request lacks this run's token (X-Qvx-Token), which only the server's own page has.");
    // A page from an earlier run tells this refusal from the others, and fetches the new token.
    nlohmann::json body = nlohmann::json::parse(refusal.body);
    body["token_refused"] = true;
    refusal.body = body.dump();
    return false;
  }
  const std::string type = request.Header("content-type");
  if (type.compare(0, 16, "application/json") != 0)
    return Refuse(refusal, ident, 415, "not_json", "The request body must be application/json, not \"" + type + "\".");
  return true;
}

bool qvx_ServeLeadsOut(const std::string &root, const std::string &abs) {
  std::error_code ec;
  if (!fs::is_symlink(fs::symlink_status(fs::u8path(abs), ec))) return false;
  const std::string prefix = !root.empty() && root.back() == '/' ? root : root + "/";
  if (abs.compare(0, prefix.size(), prefix) != 0) return true;
  const qvx_EUtilFileLook kind = qvx_UtilFileLookBeneath(abs.substr(prefix.size()).c_str()).kind;
  return kind == qvx_EUtilFileLook::LeadsOut || kind == qvx_EUtilFileLook::Missing ||
         kind == qvx_EUtilFileLook::Unreachable;
}

bool qvx_ServeConfine(const std::string &root, const std::string &rel, qvx_EServeConfine mode, std::string &abs,
                      int &status, std::string &error) {
  status = 400;
  if (rel.find('\0') != std::string::npos || rel.find('\\') != std::string::npos) {
    error = "The path holds a zero byte or a backslash; paths are relative to the project, with '/' between folders.";
    return false;
  }
  if (!rel.empty() && (rel[0] == '/' || (rel.size() >= 2 && rel[1] == ':'))) {
    error = "The path \"" + rel + "\" is absolute; paths are relative to the project root.";
    return false;
  }
  if (rel.empty() && mode != qvx_EServeConfine::Folder) {
    error = "The request names no path.";
    return false;
  }
  for (std::size_t start = 0; !rel.empty() && start <= rel.size();) {
    std::size_t end = rel.find('/', start);
    if (end == std::string::npos) end = rel.size();
    const std::string step = rel.substr(start, end - start);
    if (step.empty() || step == "." || step == "..") {
      error = "The path \"" + rel + "\" has an empty, \".\" or \"..\" step; it must lead down from the project root.";
      return false;
    }
    if (step == ".git" || step == ".hg" || step == ".svn") {
      status = 403;
      error = "The path \"" + rel + "\" leads into a version-control folder, which is not part of the project.";
      return false;
    }
    start = end + 1;
  }

  // Looked at beneath the root's open folder, as the file layer will open it.
  const qvx_CUtilFileLook look = qvx_UtilFileLookBeneath(rel.c_str());
  const bool exists = look.kind != qvx_EUtilFileLook::Missing;
  if (look.kind == qvx_EUtilFileLook::LeadsOut) {
    status = 403;
    error = "The path \"" + rel + "\" leads out of the project root through a symbolic link.";
    return false;
  }
  if (rel.empty() && look.kind != qvx_EUtilFileLook::Folder) {
    status = 500;
    error = "The project root " + root + " cannot be reached: " + look.reason.GetStr() + ".";
    return false;
  }
  if (!exists && mode != qvx_EServeConfine::Parent) {
    status = 404;
    error = "There is no \"" + rel + "\" in the project.";
    // The page shows a name that is not UTF-8 with U+FFFD, and can only ask for it so.
    if (rel.find("\xEF\xBF\xBD") != std::string::npos)
      error += " A name shown with \xEF\xBF\xBD is not UTF-8 on disk, so it cannot be named in a request; rename it on disk.";
    return false;
  }
  if (look.kind == qvx_EUtilFileLook::Unreachable) {
    status = 404;
    error = "\"" + rel + "\" cannot be reached in the project: " + look.reason.GetStr() + ".";
    return false;
  }
  if (!exists) {
    const std::size_t slash = rel.rfind('/');
    const qvx_EUtilFileLook folder =
        slash == std::string::npos ? qvx_EUtilFileLook::Folder : qvx_UtilFileLookBeneath(rel.substr(0, slash).c_str()).kind;
    if (folder == qvx_EUtilFileLook::LeadsOut) {
      status = 403;
      error = "The path \"" + rel + "\" leads out of the project root through a symbolic link.";
      return false;
    }
    if (folder != qvx_EUtilFileLook::Folder) {
      status = 404;
      error = "The folder of \"" + rel + "\" does not exist in the project.";
      return false;
    }
  }
  if (mode == qvx_EServeConfine::Folder && look.kind != qvx_EUtilFileLook::Folder) {
    status = 404;
    error = "\"" + rel + "\" is not a folder of the project.";
    return false;
  }
  abs = rel.empty() ? root : (!root.empty() && root.back() == '/' ? root : root + "/") + rel;
  return true;
}
