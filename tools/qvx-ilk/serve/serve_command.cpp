// serve: the asset browser in the web browser. Serves the project (its root: --root, else the
// configuration's folder)
// at http://ADDRESS:PORT/ until interrupted: the page (serve/web/), built into the program, and
// the JSON API that it talks to (serve/serve_api.h). One thread, this one, owns the session and
// makes every call into it and into the module; the server's threads and the watcher hand it
// work (serve/serve_owner.h). The safety rules are in serve/serve_guard.h.
//
// Only whoever has the run's token is answered: the address printed, and written to
// --token-file, carries it (serve/serve_token.h). It is random unless QVX_ILK_SERVE_TOKEN or the
// file --token-from names gives one, which a page left open across a restart goes on with.

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>

#include <boost/asio/ip/address.hpp>

#include "serve_answer.h"
#include "serve_command.h"
#include "quorvex_util/util_msg.h"
#include "serve_api.h"
#include "serve_changes.h"
#include "serve_dispatch.h"
#include "serve_guard.h"
#include "serve_http.h"
#include "serve_log.h"
#include "serve_owner.h"
#include "serve_project.h"
#include "serve_token.h"
#include "serve_watcher.h"
#include "serve_web.h"

namespace {

volatile std::sig_atomic_t s_stopSignal = 0;

void OnStopSignal(int) { s_stopSignal = 1; }

// The request threads: the index's answers are made on them, so there are enough for every
// client of a busy page and some, each answered as soon as its turn on a core comes.
constexpr int kHttpThreads = 64;
// How long one step of the index scan may keep the session's thread from requests.
constexpr double kScanStepSeconds = 0.02;

// The page's own files, answered on the request's thread: they need nothing of the session.
qvx_CServeResponse WebFile(const std::string &path, const std::string &token) {
  const qvx_CServeWebFile *file = qvx_ServeWebFile(path);
  if (!file) return qvx_ServeError(404, "There is no " + path + " here.");
  qvx_CServeResponse response;
  response.contentType = file->contentType;
  response.body.assign(file->data, file->size);
  // The page takes the run's token from its own HTML, which no other site can read.
  const std::string mark = "__QVX_TOKEN__";
  const std::size_t at = response.body.find(mark);
  if (at != std::string::npos) response.body.replace(at, mark.size(), token);
  return response;
}

}  // namespace

int qvx_CliServe(qvx_CCliContext &ctx, const qvx_CCliServeArgs &args) {
  qvx_CServeLog log;
  std::error_code ec;
  const std::string root = ctx.project->GetResolvedRoot();
  if (!std::filesystem::is_directory(std::filesystem::u8path(root), ec)) {
    if (!ec) ec = std::make_error_code(std::errc::not_a_directory);
    qvx_CliReport(ctx, qvx_UtilMsgSevError, "tools/qvx-ilk/cli_serve.no_root", "The project folder cannot be reached: [1].",
                  ctx.session->GetProjectRoot(), ec.message());
    return qvx_CliExitFailed;
  }

  std::string token, tokenWhere, error;
  if (!qvx_ServeChosenToken(args.tokenFrom, token, tokenWhere, error)) {
    qvx_CliReport(ctx, qvx_UtilMsgSevError, "tools/qvx-ilk/cli_serve.bad_token", "[1]", tokenWhere, error);
    return qvx_CliExitUsage;
  }
  if (!token.empty() && token.size() < qvx_ServeTokenWeakLen)
    qvx_CliReport(ctx, qvx_UtilMsgSevWarning, "tools/qvx-ilk/cli_serve.weak_token",
                  "The chosen token has [1] characters, fewer than [2]: whoever can guess it reads and changes the "
                  "project.",
                  tokenWhere, std::to_string(token.size()), std::to_string(qvx_ServeTokenWeakLen));
  if (token.empty()) token = qvx_ServeNewToken();

  qvx_CServeOwner owner(log);
  qvx_CServeProject project(*ctx.session, *ctx.project, root);
  qvx_CServeChanges changes;
  qvx_CServeApi api(ctx, project, changes, log);
  qvx_CServeDispatch dispatch(api, project, changes, owner, log, ctx.session->GetProjectRoot());
  std::unique_ptr<qvx_CServeGuard> guard;

  qvx_CServeHttp http(
      [&](qvx_CServeRequest &&request, qvx_TServeReply reply) {
        qvx_CServeResponse answer;
        std::string ident, why;
        if (!guard->Check(request, answer, ident, why)) {
          const bool refused = answer.status >= 400;
          log.Line(request.peer, refused ? "warning" : "note",
                   (refused ? "refused " : "") + request.method + " " + qvx_ServeLogTarget(request.target) + " (" +
                       std::to_string(answer.status) + "): " + why,
                   ident);
          reply(std::move(answer));
          return;
        }
        if (request.target.compare(0, 5, "/api/") != 0) {
          std::string path;
          std::map<std::string, std::string> query;
          reply(request.ParseTarget(path, query) ? WebFile(path, guard->GetToken())
                                                 : qvx_ServeError(400, "The request's address is malformed."));
          return;
        }
        dispatch.Handle(std::move(request), std::move(reply));
      },
      log);
  if (!http.Listen(args.bind, args.port, error)) {
    qvx_CliReport(ctx, qvx_UtilMsgSevError, "tools/qvx-ilk/cli_serve.cannot_listen", "The server cannot start: [1].",
                  std::string(), error);
    return qvx_CliExitFailed;
  }
  boost::system::error_code addrError;
  if (!boost::asio::ip::make_address(args.bind, addrError).is_loopback())
    qvx_CliReport(ctx, qvx_UtilMsgSevWarning, "tools/qvx-ilk/cli_serve.not_loopback",
                  "Serving on [1], not the loopback address: whoever reaches this address and learns the token "
                  "(which travels unencrypted) can read and change the project's files.",
                  std::string(), args.bind);
  const unsigned short port = http.GetPort();
  guard.reset(new qvx_CServeGuard(args.bind, port, token));
  // The index scan goes in short steps, each queued behind the requests that came meanwhile.
  bool scanning = false;
  std::function<void()> scanStep = [&]() {
    if (project.ScanStep(kScanStepSeconds)) {
      owner.Post(scanStep);
      return;
    }
    scanning = false;
    changes.Add(nlohmann::ordered_json::array({{{"what", "scan"}, {"done", true}}}));
  };
  const auto scanIfNeeded = [&]() {
    if (scanning || project.IsScanDone()) return;
    scanning = true;
    owner.Post(scanStep);
  };

  qvx_CServeWatcher watcher(
      root,
      [&](std::vector<std::string> paths) {
        owner.Post([&, paths = std::move(paths)]() {
          changes.Add(project.Changed(paths));
          scanIfNeeded();
        });
      },
      [&]() {
        owner.Post([&]() {
          changes.Expire();
          if (s_stopSignal) owner.Stop();
        });
      },
      log);

  // Watching before the address is out: every change after it reaches the page.
  watcher.Start(std::getenv("QVX_ILK_SERVE_POLL") != nullptr);
  // Before the address is out: whoever reads it may stop the server at once.
  std::signal(SIGINT, OnStopSignal);
  std::signal(SIGTERM, OnStopSignal);
  const bool v6 = args.bind.find(':') != std::string::npos;
  const std::string shown = args.bind == "0.0.0.0" ? std::string("127.0.0.1") : args.bind == "::" ? std::string("::1") : args.bind;
  const std::string address =
      "http://" + (v6 ? "[" + shown + "]" : shown) + ":" + std::to_string(port) + "/?token=" + guard->GetToken();
  // Removed when the server stops (its destructor), while it is still the file made here.
  qvx_CServeTokenFile tokenFile;
  if (!args.tokenFile.empty() && !tokenFile.Create(args.tokenFile, address + "\n", error)) {
    qvx_CliReport(ctx, qvx_UtilMsgSevError, "tools/qvx-ilk/cli_serve.token_file",
                  "The address cannot be written to the token file: [1]", args.tokenFile, error);
    watcher.Stop();
    return qvx_CliExitFailed;
  }
  // The request threads are made before the address is out, so that the scan starts at once
  // after it, as the first job of the session's thread.
  http.Start(kHttpThreads);
  std::printf("qvx-ilk serve: %s  (project %s; Ctrl-C stops)\n", address.c_str(), root.c_str());
  std::fflush(stdout);

  scanIfNeeded();
  owner.Run();

  watcher.Stop();
  http.Stop();
  changes.DropAll();
  log.Raw("qvx-ilk serve: stopped");
  return qvx_CliExitOk;
}

CLI::App *qvx_CliAddServe(CLI::App &app, qvx_CCliServeArgs &args) {
  CLI::App *serve = app.add_subcommand(
      "serve", "Serve the project's asset browser to the web browser until interrupted, to whoever opens the address "
               "it prints (http://127.0.0.1:PORT/?token=...)");
  serve->add_option("--port", args.port, "The port (0: a free one)")->capture_default_str();
  serve->add_option("--bind", args.bind, "The address to listen on (another than the loopback is warned about)")
      ->capture_default_str();
  serve->add_option("--token-file", args.tokenFile,
                    "Also write the printed address, with the run's token, to FILE: a new file that only you can "
                    "read (a file or a link already there is an error), removed when the server stops")
      ->type_name("FILE");
  serve->add_option("--token-from", args.tokenFrom,
                    "The token: FILE's first line (else QVX_ILK_SERVE_TOKEN, else a random one); an open page goes "
                    "on across a restart with the same token")
      ->type_name("FILE");
  return serve;
}
