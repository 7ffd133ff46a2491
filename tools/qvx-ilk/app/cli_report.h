// The program's own reports, made in one place: a message with its ident ("tools/qvx-ilk/...")
// and text, whose "[1]" is where (a path; empty for none) and "[2]", "[3]" the fills, each
// taken whole, so that a name with a zero byte in it is shown as it is, not cut there.
//
//   qvx_CliReportTo(handler, qvx_UtilMsgSevError, "tools/qvx-ilk/x.y", "\"[1]\" is [2].", path, what);
#pragma once

#include <string>

#include "quorvex_util/util_msg.h"
#include "quorvex_util/util_msg_handler.h"

qvx_CUtilMsg qvx_CliMsg(const char *ident, const char *text, const std::string &where,
                        const std::string &fill1 = std::string(), const std::string &fill2 = std::string());
void qvx_CliReportTo(qvx_CUtilMsgHandler *handler, int severity, const char *ident, const char *text,
                     const std::string &where, const std::string &fill1 = std::string(),
                     const std::string &fill2 = std::string());
