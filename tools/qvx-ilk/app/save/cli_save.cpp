#include "save/cli_save.h"

#include "quorvex_util/util_file.h"

bool qvx_CliSave(qvx_CCliContext &ctx, const std::string &path, const qvx_CUtilSaveRules &rules,
                 const std::function<void(qvx_CUtilStream &)> &write) {
  const qvx_CUtilPtr<qvx_CUtilStream> dest(
      new qvx_CUtilDestFile(ctx.handler, qvx_CUtilStr(), qvx_CUtilStr(), qvx_CliStrOf(path), rules));
  if (dest->IsFailed()) return false;
  write(*dest);
  return dest->Close();
}
