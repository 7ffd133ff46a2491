/*
 * Gives commands their reporting and path checks, sending messages through the context's handler
 * and resolving typed paths against its project.
 */
#include "cli_context.h"

#include <filesystem>
#include <system_error>

#include "quorvex_util/util_msg.h"

void qvx_CliReport(qvx_CCliContext &ctx, int severity, const char *ident, const char *text, const std::string &where,
                   const std::string &fill1, const std::string &fill2) {
  qvx_CliReportTo(ctx.handler, severity, ident, text, where, fill1, fill2);
}

bool qvx_CliExists(const std::string &path) {
  std::error_code error;
  // symlink_status looks at the link itself, so a dangling link still exists here; with the error
  // code passed in, a failed lookup answers false instead of throwing.
  return std::filesystem::exists(std::filesystem::symlink_status(std::filesystem::u8path(path), error));
}

bool qvx_CliRelForModule(qvx_CCliContext &ctx, const std::string &typed, std::string &rel) {
  // An empty rel is refused like a failed RelOf, so true comes only with a nonempty path.
  if (ctx.project->RelOf(typed, rel) && !rel.empty()) return true;
  qvx_CliReport(ctx, qvx_UtilMsgSevError, "tools/qvx-ilk/cli_context.outside_root",
                "The path lies outside the project root [1], where the editor cannot reach it; give --root to work "
                "on another folder.",
                typed, ctx.project->GetRoot());
  return false;
}
