// qvx-ilk serve: the asset browser's server on a loaded session, until it is stopped (the
// docs/asset-browser.md). Reports and exit statuses as every command's (cli_context.h).
#pragma once

#include <string>

#include <CLI/CLI.hpp>

#include "cli_context.h"

struct qvx_CCliServeArgs {
  unsigned short port = 8765;     // 0: a free port
  std::string bind = "127.0.0.1";
  std::string tokenFile;          // --token-file: a new file to write the address with the token to
  std::string tokenFrom;          // --token-from: a file whose first line is the token
};
CLI::App *qvx_CliAddServe(CLI::App &app, qvx_CCliServeArgs &args);
int qvx_CliServe(qvx_CCliContext &ctx, const qvx_CCliServeArgs &args);
