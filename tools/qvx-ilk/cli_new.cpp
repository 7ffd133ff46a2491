// new KIND PATH: creates a new document of the kind whose description is KIND, through the
// kind's CreateNewFile. An existing file at PATH is refused unless forced; a kind that no leaf
// has, or one that creates no files, is an error that lists the kinds that do.

#include <cstdio>
#include <string>

#include "cli_commands.h"
#include "quorvex_gui_interf/gui_interf_ilk.h"
#include "quorvex_util/util_msg.h"

namespace {

// The descriptions of the leaves that create files, quoted and joined.
std::string CreatingKinds(const qvx_CUtilPtrArray<qvx_CGuiInterfIlk> &leaves) {
  std::string kinds;
  for (int i = 0; i < leaves.GetCnt(); ++i)
    if (leaves.FetchAt(i)->CanCreateNewFile())
      kinds += (kinds.empty() ? "\"" : ", \"") + qvx_CliStdOf(leaves.FetchAt(i)->GetDesc()) + "\"";
  return kinds.empty() ? std::string("none") : kinds;
}

}  // namespace

int qvx_CliNew(qvx_CCliContext &ctx, const qvx_CCliNewArgs &args) {
  qvx_CUtilPtrArray<qvx_CGuiInterfIlk> leaves;
  ctx.session->CollectLeaves(leaves);
  qvx_CGuiInterfIlk *kind = nullptr;
  for (int i = 0; i < leaves.GetCnt() && !kind; ++i)
    if (leaves.FetchAt(i)->GetDesc() == args.kind.c_str()) kind = leaves.FetchAt(i);
  if (!kind) {
    qvx_CliReport(ctx, qvx_UtilMsgSevError, "tools/qvx-ilk/cli_new.unknown_kind",
                  "No kind is called \"[1]\"; these create new files: [2].", std::string(), args.kind,
                  CreatingKinds(leaves));
    return qvx_CliExitFailed;
  }
  if (!kind->CanCreateNewFile()) {
    qvx_CliReport(ctx, qvx_UtilMsgSevError, "tools/qvx-ilk/cli_new.cannot_create",
                  "Kind \"[1]\" creates no new files; these do: [2].", std::string(), args.kind, CreatingKinds(leaves));
    return qvx_CliExitFailed;
  }
  if (qvx_CliExists(args.path) && !args.force) {
    qvx_CliReport(ctx, qvx_UtilMsgSevError, "tools/qvx-ilk/cli_new.exists",
                  "The file exists already and is left as it is; give --force to replace it.", args.path);
    return qvx_CliExitFailed;
  }

  const int errorsBefore = qvx_CliErrorCnt(ctx);
  kind->CreateNewFile(qvx_CliStrOf(args.path));
  if (qvx_CliErrorCnt(ctx) != errorsBefore) return qvx_CliExitFailed;
  if (!qvx_CliExists(args.path)) {
    qvx_CliReport(ctx, qvx_UtilMsgSevError, "tools/qvx-ilk/cli_new.not_written",
                  "Kind \"[1]\" wrote no file here, and said nothing about why.", args.path, args.kind);
    return qvx_CliExitFailed;
  }

  // A name that the kind's pattern does not take makes a file that the editor will not know.
  const qvx_CUtilPtr<qvx_CGuiInterfIlk> claim = ctx.session->GetRoot()->DetectByPath(qvx_CliStrOf(qvx_CliAbsPath(args.path)));
  if (claim.Get() != kind)
    qvx_CliReport(ctx, qvx_UtilMsgSevWarning, "tools/qvx-ilk/cli_new.not_recognised",
                  "The new file is recognised as [1], not as \"[2]\": its name does not fit the kind's pattern, or "
                  "another kind comes first.",
                  args.path, claim ? "\"" + qvx_CliStdOf(claim->GetDesc()) + "\"" : std::string("no kind"), args.kind);
  std::printf("%s: new %s\n", args.path.c_str(), args.kind.c_str());
  return qvx_CliExitOk;
}
