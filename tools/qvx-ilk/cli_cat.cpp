// cat FILE [--to text|binary] [-o OUT]: a snk document printed as text, or converted. A
// document whose reading reported an error gives no output at all; an existing OUT is refused
// unless forced, and is written atomically.

#include <cstdio>
#include <string>

#include "cli_commands.h"
#include "cli_doc.h"
#include "quorvex_util/util_msg.h"
#include "quorvex_util/util_snk_work.h"

int qvx_CliCat(qvx_CCliContext &ctx, const qvx_CCliCatArgs &args) {
  if (!args.out.empty() && qvx_CliExists(args.out) && !args.force) {
    qvx_CliReport(ctx, qvx_UtilMsgSevError, "tools/qvx-ilk/cli_cat.exists",
                  "The file exists already and is left as it is; give --force to replace it.", args.out);
    return qvx_CliExitFailed;
  }
  qvx_CCliDoc doc;
  if (!qvx_CliReadDoc(ctx, args.file, doc)) {
    qvx_CliReport(ctx, qvx_UtilMsgSevError, "tools/qvx-ilk/cli_cat.not_read",
                  "The document does not read without errors, so nothing is written.", args.file);
    return qvx_CliExitFailed;
  }
  const int format = args.to == "binary" ? qvx_UtilSnkFormatBinary : qvx_UtilSnkFormatText;
  std::string bytes;
  if (!qvx_CliFormatDoc(ctx, doc.chunk.Get(), format, bytes)) return qvx_CliExitFailed;
  if (args.out.empty()) {
    std::fwrite(bytes.data(), 1, bytes.size(), stdout);
    return std::fflush(stdout) == 0 ? qvx_CliExitOk : qvx_CliExitFailed;
  }
  return qvx_CliWriteFile(ctx, args.out, bytes, args.force) ? qvx_CliExitOk : qvx_CliExitFailed;
}
