// check: the configuration's reports (printed as they come, in the compiler form), the lint of
// the configuration's values and of what the editor reads of each kind, its node, property
// editor, icon and description (cli_check_lint.h), a lint of what no single ilk can see, and a
// one-line summary whose counts are those of the lines printed (the handler prints a repeated
// report once).
//
// The shadow lint: the editor recognises a chunk by asking the root, whose children answer in
// order. For every kind that creates new chunks, a new chunk must come back as that same kind;
// when an earlier kind claims it first, or none does, a warning names both, so that a kind
// shadowed by a sibling is found before a user meets it. The warning is located by the kind's
// icon entry (the configuration's chunk of that kind when it has no icon). Its detections run
// silently: what they could report about a kind's conditions, the value lint has told.
//
// And a lint of the kinds' machine names (cli_kind_name.h): a command line names a kind by one,
// so two kinds that share a name, or a kind whose description gives it none, are warned about,
// located the same way.
//
// Exit status 1 on an error, and with --strict on a warning too.

#include <cstdio>
#include <map>
#include <string>

#include "config/cli_check_lint.h"
#include "cli_commands.h"
#include "kinds/cli_kind_name.h"
#include "cli_report_json.h"
#include "quorvex_gui_interf/gui_interf_ilk.h"
#include "quorvex_util/util_msg.h"
#include "quorvex_util/util_silent_msg_eval.h"

namespace {

void LintNewChunks(qvx_CCliContext &ctx) {
  qvx_CUtilPtrArray<qvx_CGuiInterfIlk> leaves;
  ctx.session->CollectLeaves(leaves);
  for (int i = 0; i < leaves.GetCnt(); ++i) {
    qvx_CGuiInterfIlk *kind = leaves.FetchAt(i);
    if (!kind->CanCreateNewChunk()) continue;
    const qvx_CUtilPtr<qvx_CUtilSnkChunk> chunk = kind->CreateNewChunk();
    qvx_CUtilPtr<qvx_CGuiInterfIlk> claim;
    {
      qvx_CUtilSilentMsgEval quiet(nullptr);
      claim = ctx.session->GetRoot()->DetectByChunk(chunk.Get());
    }
    if (claim.Get() == kind) continue;
    qvx_CUtilStr icon, where;
    kind->GetIcon(icon, where);
    const std::string desc = qvx_CliStdOf(kind->GetDesc());
    if (claim)
      qvx_CliReport(ctx, qvx_UtilMsgSevWarning, "tools/qvx-ilk/cli_check.new_chunk_shadowed",
                    "A new document of kind \"[1]\" is recognised as kind \"[2]\", which comes first: \"[1]\" "
                    "needs a condition that \"[2]\" does not meet, or to come before it.",
                    qvx_CliStdOf(where), desc, qvx_CliStdOf(claim->GetDesc()));
    else
      qvx_CliReport(ctx, qvx_UtilMsgSevWarning, "tools/qvx-ilk/cli_check.new_chunk_unrecognised",
                    "A new document of kind \"[1]\" is recognised as no kind at all.", qvx_CliStdOf(where), desc);
  }
}

void LintKindNames(qvx_CCliContext &ctx) {
  qvx_CUtilPtrArray<qvx_CGuiInterfIlk> leaves;
  ctx.session->CollectLeaves(leaves);
  std::map<std::string, std::string> firstDescOf;  // by machine name
  for (int i = 0; i < leaves.GetCnt(); ++i) {
    qvx_CGuiInterfIlk *kind = leaves.FetchAt(i);
    const std::string desc = qvx_CliStdOf(kind->GetDesc());
    const std::string name = qvx_CliKindName(desc);
    qvx_CUtilStr icon, where;
    kind->GetIcon(icon, where);
    if (name.empty()) {
      qvx_CliReport(ctx, qvx_UtilMsgSevWarning, "tools/qvx-ilk/cli_check.kind_name_empty",
                    "Kind \"[1]\" has no machine name: its description has no ASCII letter or digit, so a command "
                    "line can name it only by its description.",
                    qvx_CliStdOf(where), desc);
      continue;
    }
    const auto first = firstDescOf.emplace(name, desc);
    if (first.second) continue;
    qvx_CUtilMsg msg("tools/qvx-ilk/cli_check.kind_name_shared",
                     "Kind \"[1]\" has the machine name \"[2]\" of an earlier kind, \"[3]\", so a command line "
                     "that gives that name is refused as ambiguous; give one of them a description that differs in "
                     "more than case and punctuation.");
    msg.AddInfo(where);
    msg.AddInfo(qvx_CliStrOf(desc));
    msg.AddInfo(qvx_CliStrOf(name));
    msg.AddInfo(qvx_CliStrOf(first.first->second));
    qvx_CUtilMsgHandler::ReportTo(ctx.handler, qvx_UtilMsgSevWarning, msg);
  }
}

}  // namespace

int qvx_CliCheck(qvx_CCliContext &ctx, bool loaded, const qvx_CCliCheckArgs &args) {
  qvx_CliLintCfg(ctx);
  int kindCnt = 0;
  if (loaded) {
    qvx_CliLintEditorReads(ctx);
    LintNewChunks(ctx);
    LintKindNames(ctx);
    qvx_CUtilPtrArray<qvx_CGuiInterfIlk> leaves;
    ctx.session->CollectLeaves(leaves);
    kindCnt = leaves.GetCnt();
  }
  // With --json nothing is printed as it comes: the counts are those of the reports that the
  // array holds, which leaves out the same repeats.
  const auto count = [&ctx](int minSeverity) {
    return ctx.json ? qvx_CliDistinctReportCnt(*ctx.handler, minSeverity) : ctx.handler->GetShownCnt(minSeverity);
  };
  const int errors = count(qvx_UtilMsgSevError);
  const int warnings = count(qvx_UtilMsgSevWarning) - errors;
  // With --json the summary goes to the error stream, which --quiet keeps clear; as text it is the output.
  if (!(ctx.json && ctx.quiet))
    std::fprintf(ctx.json ? stderr : stdout, "%s: %s%d kind%s, %d error%s, %d warning%s\n", ctx.cfgPath.c_str(),
                 loaded ? "" : "not loaded; ", kindCnt, kindCnt == 1 ? "" : "s", errors, errors == 1 ? "" : "s",
                 warnings, warnings == 1 ? "" : "s");
  return errors > 0 || (args.strict && warnings > 0) ? qvx_CliExitFailed : qvx_CliExitOk;
}

CLI::App *qvx_CliAddCheck(CLI::App &app, qvx_CCliCheckArgs &args) {
  CLI::App *check = app.add_subcommand(
      "check", "Load the configuration, print every report, what the editor cannot show of a kind (its node, "
               "property editor, icon, description), what shadows a kind and kinds that share a name; exit 1 on an "
               "error");
  check->add_flag("--strict", args.strict, "Exit 1 on a warning too");
  return check;
}
