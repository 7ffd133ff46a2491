// What every command of qvx-ilk works with: the loaded editor session, the project (its root,
// which every path handed to the module is relative to), the program's message handler (which
// keeps every report, so that a command can tell whether one of its steps reported an error),
// the output choices, and the exit statuses.
//
// A command reports its own failures as messages, in the same compiler form as the host's
// reports, located by the file concerned, and answers its exit status.
#pragma once

#include <string>

#include "cli_msg_handler.h"
#include "cli_report.h"
#include "editor/editor_session.h"
#include "project/cli_project.h"
#include "quorvex_util/util_str.h"

constexpr int qvx_CliExitOk = 0;
constexpr int qvx_CliExitFailed = 1;  // an error was reported, or a file could not be handled
constexpr int qvx_CliExitUsage = 2;   // the command line is wrong

struct qvx_CCliContext {
  std::string cfgPath;  // as the user gave it
  qvx_CEditorSession *session;
  qvx_CCliMsgHandler *handler;
  bool json;
  double cfgSeconds;  // how long loading the configuration took
  const qvx_CCliProject *project;
  bool jsonLines;
  bool quiet;  // no summary
  // What the session was loaded with, for the sessions of detect's workers.
  const qvx_CEditorSessionOptions *sessionOptions = nullptr;
};

inline std::string qvx_CliStdOf(const qvx_CUtilStr &str) {
  return std::string(str.GetStr(), static_cast<std::size_t>(str.GetLen()));
}

inline qvx_CUtilStr qvx_CliStrOf(const std::string &str) {
  return qvx_CUtilStr(str.data(), static_cast<int>(str.size()));
}

// Reports a failure of the program itself: ident "tools/qvx-ilk/..." and text with "[1]" and
// "[2]", located by where (a path; empty for none).
void qvx_CliReport(qvx_CCliContext &ctx, int severity, const char *ident, const char *text, const std::string &where,
                   const std::string &fill1 = std::string(), const std::string &fill2 = std::string());

// The number of errors reported so far, for a command to tell whether a step of its failed.
inline int qvx_CliErrorCnt(const qvx_CCliContext &ctx) { return ctx.handler->GetCnt(qvx_UtilMsgSevError); }

// The path from the project root of a path that the user wrote, for the module; reports an
// error that names the root, and answers false, when the path lies outside it.
bool qvx_CliRelForModule(qvx_CCliContext &ctx, const std::string &typed, std::string &rel);
bool qvx_CliExists(const std::string &path);
