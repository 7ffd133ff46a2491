// qvx-ilk: the command-line editor host. It loads the modules that a configuration names
// through their exported entrance, as the editor does, builds the editor's environment and root
// ilk from that configuration, and does the editor's jobs from the shell (cli_commands.h).
//
// Exit status: 0 success; 1 when an error was reported or a file could not be handled; 2 for a
// wrong command line, with the usage printed.

#include <chrono>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include <CLI/CLI.hpp>

#include "config/cli_check_lint.h"
#include "cli_commands.h"
#include "serve_command.h"
#include "cli_context.h"
#include "cli_msg_handler.h"
#include "cli_platform.h"
#include "cli_pool_alloc.h"
#include "cli_report_json.h"
#include "editor/editor_session.h"
#include "output/cli_out.h"
#include "project/cli_project.h"
#include "quorvex_util/util_msg.h"
#include "save/cli_save_signals.h"

namespace {

// The options that belong to the program rather than to one command. The parser writes straight
// into these fields, and Run reads them only once main has checked which of them may stand
// together.
struct GlobalArgs {
  std::string config;
  std::string root;
  std::string module;
  std::vector<std::string> resFolders;
  bool json = false;
  bool jsonLines = false;
  bool quiet = false;
  bool version = false;
};

enum class Command { Detect, List, New, Name, Check, Cat, Serve };

// One set of arguments per command that has its own, all present at once. The parser fills only
// those of the command that was given, and that command's callback sets the selector that tells
// which set to read.
struct CommandArgs {
  // The default is never run as such: main answers a line without a command with a usage error
  // before Run is reached.
  Command command = Command::List;
  qvx_CCliDetectArgs detect;
  qvx_CCliNewArgs create;
  qvx_CCliNameArgs name;
  qvx_CCliCheckArgs check;
  qvx_CCliCatArgs cat;
  qvx_CCliServeArgs serve;
};

// Hands a loaded session to the command's function. Check never comes this way, because Run calls
// it itself even after a failed load; its case is here so that the switch names each enumerator,
// and it would answer failure.
int RunCommand(qvx_CCliContext &ctx, const CommandArgs &args) {
  switch (args.command) {
    case Command::Detect: return qvx_CliDetect(ctx, args.detect);
    case Command::List: return qvx_CliList(ctx);
    case Command::New: return qvx_CliNew(ctx, args.create);
    case Command::Name: return qvx_CliName(ctx, args.name);
    case Command::Cat: return qvx_CliCat(ctx, args.cat);
    case Command::Serve: return qvx_CliServe(ctx, args.serve);
    case Command::Check: break;
  }
  return qvx_CliExitFailed;
}

// A failure before the session, on the error stream (check's handler may print elsewhere).
void ReportStart(const char *ident, const char *text, const std::string &where, const std::string &fill = std::string()) {
  qvx_UtilMsgPrint(stderr, qvx_UtilMsgSevError, qvx_CliMsg(ident, text, where, fill));
}

bool IsFolder(const std::string &path) {
  std::error_code error;
  // The overload with an error code answers false for a missing or unreadable path instead of
  // throwing, which matters because Run calls this outside its try block. The path is read as
  // UTF-8, the form that main turns the arguments into.
  return std::filesystem::is_directory(std::filesystem::u8path(path), error);
}

int Run(const GlobalArgs &global, const CommandArgs &args) {
  const bool check = args.command == Command::Check;
  // check prints its reports as its output: as text while they come, or as JSON at the end.
  std::FILE *printTo = check ? (global.json ? nullptr : stdout) : stderr;
  // Made before the session, which is given a bare pointer to it, and therefore released after it.
  // The error count is also read from it at the end, when the session is gone.
  const qvx_CUtilPtr<qvx_CCliMsgHandler> handler(new qvx_CCliMsgHandler(printTo));
  std::string cfgPath, failure;
  // An empty --config asks for the search. On failure the words come back in the last argument,
  // and there is no file to locate the report at, hence the empty place.
  if (!qvx_CliFindConfig(global.config, cfgPath, failure)) {
    ReportStart("tools/qvx-ilk/project/cli_project.no_config", "[1]", std::string(), failure);
    return qvx_CliExitFailed;
  }
  if (!global.root.empty() && !IsFolder(global.root)) {
    ReportStart("tools/qvx-ilk/project/cli_project.no_root", "The project root is not a folder.",
                global.root);
    return qvx_CliExitFailed;
  }
  // Starts as failure, so that a load with errors or an exception ends in exit status 1 without
  // setting anything.
  int status = qvx_CliExitFailed;
  {
    // Everything the commands take from the session is released before it goes.
    qvx_CEditorSession session(handler.Get());
    try {
      qvx_CEditorSessionOptions options;
      options.modulePath = global.module;
      options.resFolders = global.resFolders;
      options.projectRoot = global.root;
      const auto start = std::chrono::steady_clock::now();
      const bool loaded = session.Load(cfgPath, options);
      // Comes after the load because the root is asked of the session, which knows it even when
      // --root was not given.
      const qvx_CCliProject project(session.GetProjectRoot());
      // The context points at locals of this block (session, project, options), so nothing may
      // keep it after the command returns. The values go in by position. The seconds cover the
      // load and the making of the project.
      qvx_CCliContext ctx{cfgPath, &session, handler.Get(), global.json,
                          std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(),
                          &project, global.jsonLines, global.quiet, &options};
      // A configuration that did not load is a result for check to print, so it gets the load's
      // answer as an argument where the other commands are refused.
      if (check) {
        status = qvx_CliCheck(ctx, loaded, args.check);
      } else {
        // A malformed pattern or field path is told nowhere else before a kind decides a file or
        // writes one (the module reports a path_pat at its kind, and only once a file is matched),
        // and where the load did tell of one, it located it at the kind: check's place is the value.
        qvx_CliLintCfgValues(ctx);
        // Both are asked, since errors can have been reported although the load answered true.
        // Stopping here keeps new, name and cat from writing files on the strength of a faulty
        // configuration.
        if (!loaded || qvx_CliErrorCnt(ctx) > 0)
          std::fprintf(stderr, "qvx-ilk: the configuration %s has errors; nothing was done\n", cfgPath.c_str());
        else
          status = RunCommand(ctx, args);
      }
    } catch (const qvx_CUtilMsg &msg) {
      // A throw skips the assignment to status, which therefore still says failure. The message
      // goes through the handler, so that check's output can carry it too.
      qvx_CUtilMsgHandler::ReportTo(handler.Get(), qvx_UtilMsgSevFatal, msg);
    } catch (const std::exception &error) {
      std::fprintf(stderr, "qvx-ilk: fatal: %s\n", error.what());
    }
    // After the catch blocks, so that check --json still prints its document when something was
    // thrown, and inside the session's block, because the configuration is read from the session.
    if (check && global.json) qvx_CliPrintReportsJson(session.GetCfg(), cfgPath, *handler);
  }
  // Buffered output may fail only when it is pushed out, for example on a full disk, so a command
  // that answered success can still end in status 1 here.
  if (!qvx_CliFinishOutput()) status = qvx_CliExitFailed;
  // Turns success alone into failure: a command may have gone on past an error that the handler
  // counted. Any other status stays as the command gave it.
  if (status == qvx_CliExitOk && handler->GetCnt(qvx_UtilMsgSevError) > 0) status = qvx_CliExitFailed;
  return status;
}

// A usage fault that the parser cannot see, in the parser's own form.
int UsageError(const CLI::App &app, const std::string &what) {
  std::fprintf(stderr, "qvx-ilk: error: %s\n\n%s", what.c_str(), app.help().c_str());
  return qvx_CliExitUsage;
}

}  // namespace

int main(int argc, char **argv) {
  qvx_CliInstallPoolAllocator();
  qvx_CliInstallSaveSignals();
  qvx_CliSetBinaryStreams();
  GlobalArgs global;
  CommandArgs args;

  CLI::App app("The editor's side of the ilk module, from the shell: loads the modules and the kinds of document "
               "that a configuration names, and does the editor's jobs on real files.");
  app.name("qvx-ilk");
  app.footer("Exit status: 0 success, 1 an error was reported or a file could not be handled, 2 a wrong command "
             "line.\nRun 'qvx-ilk COMMAND --help' for a command's own options.");
  // A command is needed unless --version is asked for, which is decided once the whole line is parsed,
  // so that a wrong option beside it is still a usage error and --module counts wherever it stands.
  app.require_subcommand(0, 1);
  app.fallthrough();
  // Paths start with '/' on Linux, and users pass them on Windows too: no "/option" forms.
  app.allow_windows_style_options(false);
  app.add_option("--config", global.config,
                 "The editor configuration (a snk document); without it, the first qvx-ilk.snk in the working "
                 "folder or a folder above it, else the file that QVX_ILK_CONFIG names")
      ->type_name("FILE");
  app.add_option("--root", global.root,
                 "The project root, which every path handed to the module is relative to (default: the "
                 "configuration's folder)")
      ->type_name("DIR");
  app.add_option("--module", global.module,
                 "Load the configuration's module from this file instead (its only one, or the one of this file name)")
      ->type_name("PATH");
  app.add_option("--res", global.resFolders, "A resource folder searched before the configuration's (repeatable)")
      ->allow_extra_args(false)
      ->check(CLI::Validator(
          [](std::string &dir) { return dir.empty() ? std::string("an empty folder name") : std::string(); }, "",
          "non-empty"))
      ->type_name("DIR");
  app.add_flag("--json", global.json, "JSON output for detect, list and check");
  app.add_flag("--version", global.version,
               "Print the program's version, and the build tag and version of the module it loads by default "
               "(the one installed with it, or the --module one); needs no configuration");
  app.add_flag("--jsonl", global.jsonLines, "JSON Lines output for detect: one object a file, each line flushed");
  app.add_flag("--quiet", global.quiet, "No summary on the error stream");

  CLI::App *const detect = qvx_CliAddDetect(app, args.detect);
  CLI::App *const list = qvx_CliAddList(app);
  CLI::App *const create = qvx_CliAddNew(app, args.create);
  CLI::App *const name = qvx_CliAddName(app, args.name);
  CLI::App *const check = qvx_CliAddCheck(app, args.check);
  CLI::App *const cat = qvx_CliAddCat(app, args.cat);
  CLI::App *const serve = qvx_CliAddServe(app, args.serve);

  const std::vector<std::string> utf8Args = qvx_CliUtf8Args(argc, argv);
  std::vector<char *> argPtrs;
  for (const std::string &arg : utf8Args) argPtrs.push_back(const_cast<char *>(arg.c_str()));
  try {
    app.parse(static_cast<int>(argPtrs.size()), argPtrs.data());
  } catch (const CLI::CallForHelp &) {
    // A help that could not be written is no success: the failure is said, and the exit is 1.
    std::fputs(app.help().c_str(), stdout);
    return qvx_CliFinishOutput() ? qvx_CliExitOk : qvx_CliExitFailed;
  } catch (const CLI::CallForAllHelp &) {
    std::fputs(app.help("", CLI::AppFormatMode::All).c_str(), stdout);
    return qvx_CliFinishOutput() ? qvx_CliExitOk : qvx_CliExitFailed;
  } catch (const CLI::ParseError &error) {
    std::string what = error.what();
    // A word where the command belongs is left over, not a command: name it, and the commands.
    const std::vector<std::string> left = app.remaining();
    if (app.get_subcommands().empty() && !left.empty() && !left[0].empty() && left[0][0] != '-')
      what = "Unknown command \"" + left[0] + "\": expected detect, list, new, name, check, cat or serve";
    return UsageError(app, what);
  }
  if (global.version) return qvx_CliVersion(global.module);
  if (app.get_subcommands().empty()) return UsageError(app, "A subcommand is required");
  const std::pair<CLI::App *, Command> commands[] = {{detect, Command::Detect}, {list, Command::List},
                                                     {create, Command::New},    {name, Command::Name},
                                                     {check, Command::Check},   {cat, Command::Cat},
                                                     {serve, Command::Serve}};
  for (const auto &command : commands)
    if (command.first->parsed()) args.command = command.second;
  if (global.json && global.jsonLines) return UsageError(app, "--json and --jsonl exclude each other");
  if (global.jsonLines && args.command != Command::Detect) return UsageError(app, "--jsonl is for detect only");
  if (global.json && args.command != Command::Detect && args.command != Command::List && args.command != Command::Check)
    return UsageError(app, "--json is for detect, list and check");
  if (args.command == Command::Detect && args.detect.paths.empty() && args.detect.filesFrom.empty())
    return UsageError(app, "detect needs paths, or --files-from");
  return Run(global, args);
}
