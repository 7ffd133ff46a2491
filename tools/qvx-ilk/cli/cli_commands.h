// The commands of qvx-ilk. Each puts itself and its options on the program's parser
// (qvx_CliAddX, which answers its own parser, so that main can tell which one was given), runs on
// a loaded session, reports what goes wrong through the context's handler and answers the exit
// status (cli_context.h). What each prints is described in the program's help and docs/commands.md.
#pragma once

#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "cli_context.h"
#include "save/cli_save_overrides.h"
#include "walk/cli_walk.h"

struct qvx_CCliDetectArgs {
  std::vector<std::string> paths;
  bool all = false;  // every leaf kind that claims a file, not only the root's answer
  std::string filesFrom;  // a list of paths after those given; "-": the standard input
  bool nul = false;       // the list and the output separate with zero bytes
  bool failUnclaimed = false;
  int jobs = 0;  // files decided at once, each job on a thread with a session of its own; 0: one a core
  qvx_CCliWalkOptions walk;
};
CLI::App *qvx_CliAddDetect(CLI::App &app, qvx_CCliDetectArgs &args);
int qvx_CliDetect(qvx_CCliContext &ctx, const qvx_CCliDetectArgs &args);

CLI::App *qvx_CliAddList(CLI::App &app);
int qvx_CliList(qvx_CCliContext &ctx);

struct qvx_CCliNewArgs {
  std::string kind;
  std::string path;
  bool parents = false;  // make missing folders, inside the project root
  bool hasName = false;  // name holds the document's name; else it is named after its file
  std::string name;
  bool force = false;    // replace an existing file, and lift the kind-change guard of the name
  qvx_CCliSaveOverrides save;
};
CLI::App *qvx_CliAddNew(CLI::App &app, qvx_CCliNewArgs &args);
int qvx_CliNew(qvx_CCliContext &ctx, const qvx_CCliNewArgs &args);

struct qvx_CCliNameArgs {
  std::string file;
  bool setName = false;
  std::string newName;
  bool force = false;  // the kind-change guard only
  qvx_CCliSaveOverrides save;
};
CLI::App *qvx_CliAddName(CLI::App &app, qvx_CCliNameArgs &args);
int qvx_CliName(qvx_CCliContext &ctx, const qvx_CCliNameArgs &args);

struct qvx_CCliCheckArgs {
  bool strict = false;  // warnings fail the check too
};
// loaded: whether the session made its root ilk. With --json the reports go out after the
// session has gone (qvx_CliPrintReportsJson), and the summary goes to the error stream.
CLI::App *qvx_CliAddCheck(CLI::App &app, qvx_CCliCheckArgs &args);
int qvx_CliCheck(qvx_CCliContext &ctx, bool loaded, const qvx_CCliCheckArgs &args);

struct qvx_CCliCatArgs {
  std::string file;
  std::string to = "text";
  std::string out;  // empty: the standard output
  bool force = false;
  qvx_CCliSaveOverrides save;
};
CLI::App *qvx_CliAddCat(CLI::App &app, qvx_CCliCatArgs &args);
int qvx_CliCat(qvx_CCliContext &ctx, const qvx_CCliCatArgs &args);

// The module that --version reports when --module names none.
constexpr const char *qvx_CliDefaultModuleName = "quorvex_gui_stdilk";
// modulePath: --module's file, or empty. Needs no configuration and no session.
int qvx_CliVersion(const std::string &modulePath);
