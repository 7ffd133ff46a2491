// The asset browser's safety rules: a local server that writes files is an attack surface.
//
// qvx_CServeGuard::Check refuses, before anything else looks at a request:
//   - a method other than GET and POST (405);
//   - a Host header that is not the address served (403): an IP literal or "localhost" with the
//     served port, the IP the one bound unless the server listens on every address. A web page
//     that rebinds its own name to this machine sends its own name, and is refused;
//   - a request without this run's secret (403 "no_token"), or with a wrong one (403
//     "bad_token"), reads included: every user and container of the machine shares its loopback
//     address. The secret is the cookie qvx-ilk-token-PORT or the X-Qvx-Token header (a script's
//     way). A GET whose address holds it (?token=) signs the browser in: 303 to the same address
//     without it, the cookie set (HttpOnly, SameSite=Strict, Path=/); a token in the address
//     that is wrong is refused whatever else the request carries. A navigation (a GET outside
//     /api/) is refused with a page that says how to get in, the API with "token_refused": true,
//     so that a page from an earlier run knows that the server restarted;
//   - a GET of the API with an Origin other than this server's, or marked cross-site or
//     same-site by Sec-Fetch-Site (403 "foreign_read"): only the server's own page reads;
//   - a POST without the token in X-Qvx-Token (403, "token_refused" too; the cookie alone never
//     writes; the page gets the token in its own HTML, which other sites cannot read), with an
//     Origin other than this server's, or marked cross-site or same-site (403);
//   - a POST whose body is not declared application/json (415), which no plain form can send.
// A refusal fills the answer (its status and a JSON {"error": TEXT}, or the page), the ident and
// the text for the log; none of them holds the secret or anything of the project.
//
// qvx_ServeConfine(root, rel, mode, abs, error): the path rel of a request, relative to the
// project root, made absolute under it. Refused (error set, with the HTTP status to answer):
// a zero byte, a backslash, an absolute path or a drive, an empty, "." or ".." step, a step
// into a version-control folder, and a path that leads out of the root through a symbolic
// link, as the host's file layer resolves it beneath the calling thread's project root (the
// session's, which root names: util_file_beneath.h). mode: MustExist (404 when it does not),
// Parent (the path need not exist, its folder must) or Folder (an existing folder; rel may be
// empty, for the root). A path on which this user may not enter a folder is 403, and one whose
// name the file system does not take (too long) 422. This is the answer's check; the files themselves are opened by rel
// beneath the root (serve_api.h), so that a link swapped in after the check leads nowhere.
#pragma once

#include <string>

#include "serve_http.h"

class qvx_CServeGuard {
 public:
  // bindAddress: what the server listens on; port: the port it listens on.
  qvx_CServeGuard(const std::string &bindAddress, unsigned short port, const std::string &token);

  // False when answer (a refusal, or the sign-in's redirect) is to be sent instead; text tells
  // the log why.
  bool Check(const qvx_CServeRequest &request, qvx_CServeResponse &answer, std::string &ident,
             std::string &text) const;
  const std::string &GetToken() const { return m_token; }

 private:
  bool HostAllowed(const std::string &host) const;
  // The cookie of this port in a Cookie header: 0 none, 1 a wrong one, 2 the run's.
  int CookieToken(const std::string &cookies) const;

  std::string m_bind;
  std::string m_port;
  std::string m_token;
  std::string m_cookie;  // the cookie's name
};

// The request's target as the log shows it: the value of each token in its query hidden (and
// of any part of the query that does not decode, which might hold one).
std::string qvx_ServeLogTarget(const std::string &target);

enum class qvx_EServeConfine { MustExist, Parent, Folder };

bool qvx_ServeConfine(const std::string &root, const std::string &rel, qvx_EServeConfine mode, std::string &abs,
                      int &status, std::string &error);

// Whether abs (under root) is a symbolic link that leads out of root, or to nothing that can be
// resolved, as the file layer resolves it beneath the root: such a link cannot be opened, so it
// is not listed either.
bool qvx_ServeLeadsOut(const std::string &root, const std::string &abs);

// root with one '/' after it: what every path under root begins with.
std::string qvx_ServeRootPrefix(const std::string &root);

// A per-run token: 32 hex digits from the system's random source.
std::string qvx_ServeNewToken();

// A JSON error answer.
