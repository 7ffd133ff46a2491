/*
 * Decides whether a request is served at all, and which path of the project it may name. The
 * guard's check runs from the method and the Host header to the run's secret, and then to where
 * the request comes from; the first rule that fails fills the answer. The log's form of a target
 * and the sign-in split the query with the same helper, so both recognise a token alike. A path is
 * judged first by its text and then by what the file layer finds on disk.
 */
#include "serve_guard.h"

#include <filesystem>
#include <map>
#include <random>
#include <system_error>
#include <vector>

#include <boost/asio/ip/address.hpp>
#include <nlohmann/json.hpp>

#include "quorvex_util/util_file_beneath.h"
#include "serve_answer.h"

namespace {

namespace fs = std::filesystem;

bool IsWildcard(const std::string &bind) { return bind == "0.0.0.0" || bind == "::"; }

// Text that is not an IP address counts as not loopback, since a parse error gives false.
bool IsLoopback(const std::string &address) {
  boost::system::error_code ec;
  const boost::asio::ip::address addr = boost::asio::ip::make_address(address, ec);
  return !ec && addr.is_loopback();
}

// Equal in time that does not depend on where they differ.
bool SameSecret(const std::string &a, const std::string &b) {
  // The loop reads both strings at the same index, so their lengths must agree first.
  if (a.size() != b.size()) return false;
  unsigned char diff = 0;
  // Differing bits gather in diff and the loop has no early exit; diff stays 0 only when all bytes
  // are equal.
  for (std::size_t i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
  return diff == 0;
}

// Returns false whatever it is given, so that a check can end with "return Refuse(...)". The
// client and the log get the same text; name ends the log's ident.
bool Refuse(qvx_CServeResponse &refusal, std::string &ident, std::string &logText, int status, const char *name,
            const std::string &text) {
  refusal = qvx_ServeError(status, text);
  ident = std::string("tools/qvx-ilk/serve/serve_guard.") + name;
  logText = text;
  return false;
}

// What a browser that has not signed in is shown: how to get in, and nothing of the project.
const char kSignInPage[] =
    "<!doctype html>\n<html lang=\"en\">\n<head><meta charset=\"utf-8\"><title>Asset browser: not signed in</title>"
    "</head>\n<body>\n<h1>This asset browser answers only whoever started it</h1>\n"
    "<p id=\"sign-in\">Open the address qvx-ilk serve printed when it started (it ends in <code>?token=</code> "
    "and the run's secret), or the one in the file that its <code>--token-file</code> names. A server that was "
    "restarted printed a new address, unless it was given its token.</p>\n</body>\n</html>\n";

// A refusal for want of the secret: a navigation gets the page, the API its JSON error, marked
// so that a page from an earlier run can tell it from the other refusals.
bool RefuseToken(const qvx_CServeRequest &request, qvx_CServeResponse &refusal, std::string &ident,
                 std::string &text, const char *name, const std::string &why) {
  // Sets the status, the ident and the log's text for both kinds of answer; what follows changes
  // only what the client is sent.
  Refuse(refusal, ident, text, 403, name, why);
  if (request.method == "GET" && request.target.compare(0, 5, "/api/") != 0) {
    refusal.contentType = "text/html; charset=utf-8";
    refusal.body = kSignInPage;
    return false;
  }
  refusal = qvx_ServeError(403, why, {{"token_refused", true}});
  return false;
}

// One key=value of a query, as sent; token: its key decodes to "token".
struct QueryPair {
  // Kept percent-encoded, so that the pair can be put back into an address or the log unchanged.
  std::string raw;
  bool decoded = false;
  bool token = false;
  std::string value;
};

// Each part is decoded on its own as the query of a small made-up target, by the same ParseTarget
// that reads a whole target. A key written "%74oken" is thus found to be "token", and a part that
// does not decode spoils no other. "/a?x=1&&%74oken=ab" gives two pairs, x=1 and a token with the
// value "ab"; the empty part is dropped.
std::vector<QueryPair> QueryPairs(const std::string &target) {
  std::vector<QueryPair> pairs;
  const std::size_t mark = target.find('?');
  if (mark == std::string::npos) return pairs;
  // The last part ends at size(), which puts start at size() + 1 and ends the loop; a target that
  // ends in '?' gives one empty part.
  for (std::size_t start = mark + 1; start <= target.size();) {
    std::size_t end = target.find('&', start);
    if (end == std::string::npos) end = target.size();
    QueryPair pair;
    pair.raw = target.substr(start, end - start);
    qvx_CServeRequest one;
    one.target = "/?" + pair.raw;
    std::string path;
    std::map<std::string, std::string> query;
    pair.decoded = one.ParseTarget(path, query);
    const auto token = query.find("token");
    pair.token = pair.decoded && token != query.end();
    if (pair.token) pair.value = token->second;
    if (!pair.raw.empty()) pairs.push_back(pair);
    start = end + 1;
  }
  return pairs;
}

}  // namespace


std::string qvx_ServeNewToken() {
  std::random_device random;
  std::string token;
  static const char kHex[] = "0123456789abcdef";
  // The low four bits of each draw choose one of 16 digits, so 32 digits hold 128 bits.
  for (int i = 0; i < 32; ++i) token += kHex[random() & 15];
  return token;
}

// Browsers do not keep cookies apart by port, so the port is part of the cookie's name; otherwise
// two servers on one host would overwrite each other's. m_cookie is built from m_port, which must
// therefore stay declared before it.
qvx_CServeGuard::qvx_CServeGuard(const std::string &bindAddress, unsigned short port, const std::string &token)
    : m_bind(bindAddress), m_port(std::to_string(port)), m_token(token), m_cookie("qvx-ilk-token-" + m_port) {}

// The path is shown as it was sent. "/x?a=1&token=abc" becomes "/x?a=1&token=(hidden)"; a bare
// "token" without '=' is shown as "token=(hidden)" too.
std::string qvx_ServeLogTarget(const std::string &target) {
  const std::size_t mark = target.find('?');
  if (mark == std::string::npos) return target;
  std::string shown = target.substr(0, mark + 1);
  const char *sep = "";
  for (const QueryPair &pair : QueryPairs(target)) {
    shown += sep;
    sep = "&";
    if (pair.token)
      shown += pair.raw.substr(0, pair.raw.find('=')) + "=(hidden)";
    else
      shown += pair.decoded ? pair.raw : std::string("(hidden)");
  }
  return shown;
}

// A wrong cookie does not end the search: a browser may send several of the same name, and the
// right one counts wherever it stands.
int qvx_CServeGuard::CookieToken(const std::string &cookies) const {
  int found = 0;
  for (std::size_t start = 0; start < cookies.size();) {
    std::size_t end = cookies.find(';', start);
    if (end == std::string::npos) end = cookies.size();
    std::string cookie = cookies.substr(start, end - start);
    start = end + 1;
    const std::size_t first = cookie.find_first_not_of(" \t");
    if (first == std::string::npos) continue;
    cookie = cookie.substr(first, cookie.find_last_not_of(" \t") + 1 - first);
    const std::size_t eq = cookie.find('=');
    // The whole name must match, so the cookie of port 80 is not taken for that of port 8080.
    if (eq == std::string::npos || cookie.compare(0, eq, m_cookie) != 0 || eq != m_cookie.size()) continue;
    if (SameSecret(cookie.substr(eq + 1), m_token)) return 2;
    found = 1;
  }
  return found;
}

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
  // Browsers leave out port 80 of an http address, so a missing port is right only when the server
  // listens on 80.
  if (port.empty() ? m_port != "80" : port != m_port) return false;
  if (name == "localhost") return IsLoopback(m_bind) || IsWildcard(m_bind);
  boost::system::error_code ec;
  const boost::asio::ip::address addr = boost::asio::ip::make_address(name, ec);
  if (ec) return false;  // a name: only an IP literal or localhost is this machine for sure
  // Bound to every address, the server cannot tell here which one the client used, so any IP
  // literal will do.
  if (IsWildcard(m_bind)) return true;
  // Parsed addresses are compared, not their text, so that two spellings of one IPv6 address are
  // equal.
  const boost::asio::ip::address bound = boost::asio::ip::make_address(m_bind, ec);
  return !ec && bound == addr;
}

bool qvx_CServeGuard::Check(const qvx_CServeRequest &request, qvx_CServeResponse &answer, std::string &ident,
                            std::string &text) const {
  if (request.method != "GET" && request.method != "POST")
    return Refuse(answer, ident, text, 405, "bad_method",
                  "The method " + request.method + " is not served here; the asset browser uses GET and POST.");
  const std::string host = request.Header("host");
  // Checked before the token, so that the sign-in below sets its cookie only under an accepted
  // host.
  if (!HostAllowed(host))
    return Refuse(answer, ident, text, 403, "bad_host",
                  "The Host header \"" + host + "\" is not this server's address (port " + m_port +
                      "); the page is served only under its own address.");
  const bool get = request.method == "GET";

  // The secret in the address signs a browser in; the address the browser is sent on is the
  // same without it, so that it leaves the address bar and the history.
  bool inAddress = false, rightInAddress = true;
  std::string location = request.target.substr(0, request.target.find('?'));
  const char *sep = "?";
  // Rebuilds the address without its tokens: "/a?x=1&token=T&y=2" becomes "/a?x=1&y=2", the other
  // pairs as they were sent.
  for (const QueryPair &pair : QueryPairs(request.target)) {
    if (pair.token) {
      inAddress = true;
      // With several tokens in the address all must be right; one wrong value turns the flag false
      // for good.
      rightInAddress = SameSecret(pair.value, m_token) && rightInAddress;
      continue;
    }
    location += sep + pair.raw;
    sep = "&";
  }
  if (inAddress && !rightInAddress)
    return RefuseToken(request, answer, ident, text, "bad_token",
                       "The token in the address is not this run's: open the address qvx-ilk serve printed (a "
                       "restarted server printed a new one).");
  // A POST with the right token in its address is not redirected; it goes on and still needs the
  // header below.
  if (inAddress && get) {
    answer = qvx_CServeResponse();
    // 303 makes the browser fetch the new address with a GET.
    answer.status = 303;
    answer.contentType = "text/plain; charset=utf-8";
    answer.headers.emplace_back("Location", location);
    // Without an expiry the cookie lasts only for the browser's session.
    answer.headers.emplace_back("Set-Cookie", m_cookie + "=" + m_token + "; HttpOnly; SameSite=Strict; Path=/");
    ident = "tools/qvx-ilk/serve/serve_guard.signed_in";
    text = "signed in: the cookie " + m_cookie + " is set, and the browser sent on to the address without the token";
    return false;
  }

  const int cookie = CookieToken(request.Header("cookie"));
  const std::string header = request.Header("x-qvx-token");
  const bool byHeader = !header.empty() && SameSecret(header, m_token);
  // Either the cookie or the header is enough at this point, so a stale cookie does no harm beside
  // a right header. The ident is "no_token" only when neither was sent.
  if (cookie != 2 && !byHeader) {
    if (cookie == 0 && header.empty())
      return RefuseToken(request, answer, ident, text, "no_token",
                         "This server answers only whoever started it: open the address qvx-ilk serve printed, "
                         "or send the run's token as X-Qvx-Token.");
    return RefuseToken(request, answer, ident, text, "bad_token",
                       "The token is not this run's (a restarted server has a new one): open the address qvx-ilk "
                       "serve printed.");
  }

  const std::string origin = request.Header("origin");
  // The host has passed HostAllowed, so comparing the origin with it compares it with this
  // server's own address. A missing Origin is not foreign: browsers omit it from many plain GETs,
  // and scripts need not send one.
  const bool foreign = !origin.empty() && origin != "http://" + host;
  const std::string site = request.Header("sec-fetch-site");
  // The values "same-origin" and "none" (an address typed in or a bookmark) pass, as does a
  // missing header.
  const bool otherSite = site == "cross-site" || site == "same-site";
  if (get) {
    // Only the API is held to this; a GET of a page outside /api/ passes once it has the secret.
    if (request.target.compare(0, 5, "/api/") == 0 && (foreign || otherSite))
      return Refuse(answer, ident, text, 403, "foreign_read",
                    "Only this server's own page reads the project; the request comes from another page (" +
                        (foreign ? "Origin \"" + origin + "\"" : "Sec-Fetch-Site: " + site) + ").");
    return true;
  }
  if (foreign)
    return Refuse(answer, ident, text, 403, "foreign_origin",
                  "The request comes from the page at \"" + origin + "\", not from this server's own page.");
  if (otherSite)
    return Refuse(answer, ident, text, 403, "cross_site", "The browser marks this request as sent by another site.");
  // A browser adds the cookie by itself but not this header. A page of another origin that sets it
  // makes the browser ask first with OPTIONS, which the method check answers 405.
  if (!byHeader)
    return RefuseToken(request, answer, ident, text, "bad_token",
                       "The request lacks this run's token (X-Qvx-Token), which only the server's own page has.");
  const std::string type = request.Header("content-type");
  // Compares the first 16 characters only, so "application/json; charset=utf-8" passes.
  if (type.compare(0, 16, "application/json") != 0)
    return Refuse(answer, ident, text, 415, "not_json", "The request body must be application/json, not \"" + type + "\".");
  return true;
}

// The slash keeps a sibling from matching: "/srv/p/" does not begin "/srv/p2/x", as "/srv/p"
// would. The root "/" stays as it is.
std::string qvx_ServeRootPrefix(const std::string &root) {
  return !root.empty() && root.back() == '/' ? root : root + "/";
}

bool qvx_ServeLeadsOut(const std::string &root, const std::string &abs) {
  std::error_code ec;
  // symlink_status looks at the link itself and not at its target. Anything else, and a path whose
  // status cannot be had, is answered false here.
  if (!fs::is_symlink(fs::symlink_status(fs::u8path(abs), ec))) return false;
  const std::string prefix = qvx_ServeRootPrefix(root);
  // A link whose path is not under root has no relative part to look up, so it counts as leading
  // out.
  if (abs.compare(0, prefix.size(), prefix) != 0) return true;
  const qvx_EUtilFileLook kind = qvx_UtilFileLookBeneath(abs.substr(prefix.size()).c_str()).kind;
  return kind == qvx_EUtilFileLook::LeadsOut || kind == qvx_EUtilFileLook::Missing ||
         kind == qvx_EUtilFileLook::Unreachable;
}

bool qvx_ServeConfine(const std::string &root, const std::string &rel, qvx_EServeConfine mode, std::string &abs,
                      int &status, std::string &error) {
  // The status for faults in the path's text; later checks set their own. It stays 400 on success
  // as well, so status means something only when the answer is false. abs is set only on success.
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
  // The "<=" gives a trailing slash its own empty step: "a/" is read as "a" and "", and refused.
  // Without it the slash would pass unseen.
  for (std::size_t start = 0; !rel.empty() && start <= rel.size();) {
    std::size_t end = rel.find('/', start);
    if (end == std::string::npos) end = rel.size();
    const std::string step = rel.substr(start, end - start);
    if (step.empty() || step == "." || step == "..") {
      error = "The path \"" + rel + "\" has an empty, \".\" or \"..\" step; it must lead down from the project root.";
      return false;
    }
    // Whole steps are compared, so a file named ".gitignore" is still allowed.
    if (step == ".git" || step == ".hg" || step == ".svn") {
      status = 403;
      error = "The path \"" + rel + "\" leads into a version-control folder, which is not part of the project.";
      return false;
    }
    start = end + 1;
  }

  // Looked at beneath the root's open folder, as the file layer will open it.
  const qvx_CUtilFileLook look = qvx_UtilFileLookBeneath(rel.c_str());
  // True for LeadsOut and Unreachable too; each of them has its own refusal below.
  const bool exists = look.kind != qvx_EUtilFileLook::Missing;
  if (look.kind == qvx_EUtilFileLook::LeadsOut) {
    status = 403;
    error = "The path \"" + rel + "\" leads out of the project root through a symbolic link.";
    return false;
  }
  // An empty path is the root itself, so a failure here is the server's and not the request's: 500
  // instead of 404.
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
    // A folder this user may not enter refuses the request; a name the file system does not take
    // is the request's fault.
    status = look.denied ? 403 : look.refusedName ? 422 : 404;
    error = "\"" + rel + "\" cannot be reached in the project: " + look.reason.GetStr() + ".";
    return false;
  }
  // Only Parent gets here with a missing path. For "a/b/new.txt" the folder "a/b" is looked up;
  // "new.txt" has no slash, so its folder is the root and needs no lookup.
  if (!exists) {
    const std::size_t slash = rel.rfind('/');
    const qvx_EUtilFileLook folder =
        slash == std::string::npos ? qvx_EUtilFileLook::Folder : qvx_UtilFileLookBeneath(rel.substr(0, slash).c_str()).kind;
    if (folder == qvx_EUtilFileLook::LeadsOut) {
      status = 403;
      error = "The path \"" + rel + "\" leads out of the project root through a symbolic link.";
      return false;
    }
    // A missing folder, a file in its place and a folder that cannot be reached are all answered
    // 404.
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
  // The steps were checked above, so plain joining keeps the text under root. Links inside the
  // project stay unresolved in abs.
  abs = rel.empty() ? root : qvx_ServeRootPrefix(root) + rel;
  return true;
}
