// new KIND PATH: creates a new document of the kind that KIND names (its machine name or its
// description, cli_kind_name.h), through the kind's CreateNewFile. An existing file at PATH is
// refused unless forced; a kind that creates no files is an error that lists the kinds that do.
// The kind saves through the host's safe save with the process's overrides, which the command
// line sets (save/cli_save_overrides.h): --force alone does not replace a read-only or
// hard-linked file.

#include <cstdio>
#include <string>
#include <vector>

#include "cli_commands.h"
#include "cli_doc.h"
#include "cli_kind_name.h"
#include "quorvex_gui_interf/gui_interf_ilk.h"
#include "quorvex_util/util_msg.h"

namespace {

std::string CreatingKinds(const qvx_CUtilPtrArray<qvx_CGuiInterfIlk> &leaves) {
  std::vector<qvx_CGuiInterfIlk *> kinds;
  for (int i = 0; i < leaves.GetCnt(); ++i)
    if (leaves.FetchAt(i)->CanCreateNewFile()) kinds.push_back(leaves.FetchAt(i));
  return qvx_CliKindList(kinds);
}

int RunNew(qvx_CCliContext &ctx, const qvx_CCliNewArgs &args) {
  qvx_CUtilPtrArray<qvx_CGuiInterfIlk> leaves;
  ctx.session->CollectLeaves(leaves);
  qvx_CGuiInterfIlk *kind = qvx_CliFindKind(ctx, leaves, args.kind);
  if (!kind) return qvx_CliExitFailed;
  const std::string desc = qvx_CliStdOf(kind->GetDesc());
  if (!kind->CanCreateNewFile()) {
    qvx_CliReport(ctx, qvx_UtilMsgSevError, "tools/qvx-ilk/cli_new.cannot_create",
                  "Kind \"[1]\" creates no new files; these do: [2].", std::string(), desc, CreatingKinds(leaves));
    return qvx_CliExitFailed;
  }
  std::string rel;
  if (!qvx_CliRelForModule(ctx, args.path, rel)) return qvx_CliExitFailed;
  if (qvx_CliExists(args.path) && !args.force) {
    qvx_CliReport(ctx, qvx_UtilMsgSevError, "tools/qvx-ilk/cli_new.exists",
                  "The file exists already and is left as it is; give --force to replace it.", args.path);
    return qvx_CliExitFailed;
  }

  const int errorsBefore = qvx_CliErrorCnt(ctx);
  {
    const qvx_CCliPathAlias alias(ctx.handler, rel, args.path);
    kind->CreateNewFile(qvx_CliStrOf(rel));
  }
  if (qvx_CliErrorCnt(ctx) != errorsBefore) return qvx_CliExitFailed;
  if (!qvx_CliExists(args.path)) {
    qvx_CliReport(ctx, qvx_UtilMsgSevError, "tools/qvx-ilk/cli_new.not_written",
                  "Kind \"[1]\" wrote no file here, and said nothing about why.", args.path, desc);
    return qvx_CliExitFailed;
  }

  // A name that the kind's pattern does not take makes a file that the editor will not know.
  const qvx_CUtilPtr<qvx_CGuiInterfIlk> claim = ctx.session->GetRoot()->DetectByPath(qvx_CliStrOf(rel));
  if (claim.Get() != kind)
    qvx_CliReport(ctx, qvx_UtilMsgSevWarning, "tools/qvx-ilk/cli_new.not_recognised",
                  "The new file is recognised as [1], not as \"[2]\": its name does not fit the kind's pattern, or "
                  "another kind comes first.",
                  args.path, claim ? "\"" + qvx_CliStdOf(claim->GetDesc()) + "\"" : std::string("no kind"), desc);
  std::printf("%s: new %s\n", args.path.c_str(), desc.c_str());
  return qvx_CliExitOk;
}

}  // namespace

int qvx_CliNew(qvx_CCliContext &ctx, const qvx_CCliNewArgs &args) {
  return qvx_CliGuardMemory(ctx, args.path, [&] { return RunNew(ctx, args); });
}
