// detect: the kind of every file under the given paths, as the editor's root ilk answers it;
// with --all, every leaf kind that claims each file, the root's answer marked with '*'.
//
// The walk (walk/cli_walk.h) gives the files in order, each is decided (cli_detect_decide.h),
// on this thread with -j 1 or on the workers of the parallel detection (parallel/), and the
// tally here takes the decisions in the walk's order: it shows what was reported on the way,
// counts the kinds and has the writer (output/cli_detect_out.h) print each file, so that the
// output and the error stream are the same at every number of jobs. A file that a kind's
// pattern took but that could not be read stays unclaimed and gets one warning on the error
// stream. The summary goes to the error stream (none with --quiet): files, claimed per kind,
// unclaimed and unreadable, what the walk skipped and why, the time of the scan and, apart, of
// loading the configuration.

#include <chrono>
#include <cstdio>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "cli_commands.h"
#include "detect/cli_detect_decide.h"
#include "output/cli_detect_out.h"
#include "output/cli_quote.h"
#include "detect/cli_detect_pool.h"
#include "quorvex_util/util_msg.h"
#include "walk/cli_path_list.h"
#include "walk/cli_walk.h"

namespace {

// "1 file", "2 files": a count with its noun.
std::string Counted(long long cnt, const char *one, const char *many) {
  return std::to_string(cnt) + " " + (cnt == 1 ? one : many);
}

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// A kind as the output shows it, and how many files it claimed.
struct Kind {
  std::string desc;
  std::string icon;
  long long cnt;
};

class Tally {
 public:
  Tally(qvx_CCliContext &ctx, const qvx_CCliDetectDecider &decider, const qvx_CCliDetectArgs &args)
      : m_ctx(ctx),
        m_decider(decider),
        m_out(ctx.jsonLines ? qvx_ECliDetectFormat::JsonLines
              : ctx.json    ? qvx_ECliDetectFormat::Json
                            : qvx_ECliDetectFormat::Text,
              args.all, args.nul),
        m_start(Clock::now()),
        m_lastProgress(m_start) {
    for (int i = 0; i < decider.GetLeafCnt(); ++i)
      m_kinds.push_back(Kind{decider.GetLeafDescs()[static_cast<std::size_t>(i)],
                             decider.GetLeafIcons()[static_cast<std::size_t>(i)], 0});
    m_leafCnt = decider.GetLeafCnt();
  }

  // Shows what was reported before the file's line (the walk's reports, the file's, its read
  // warning), counts the file and prints it; false once the output has failed, which ends the
  // scan (the failure is reported at the end).
  bool Take(const qvx_CCliWalkEntry &entry, const std::vector<qvx_CCliHeldReport> &reports,
            const qvx_CCliDetectDecision &decision) {
    for (const qvx_CCliHeldReport &report : reports) report.ReportTo(m_ctx.handler);
    // Each names its own file: shown, but not remembered for repeats, so that a scan of many
    // unreadable files holds nothing for them.
    if (!decision.readError.empty()) m_ctx.handler->ReportUnique(decision.warning.severity, decision.warning.ToMsg());
    if (Kind *kind = KindOf(decision))
      ++kind->cnt;
    else if (decision.unread)
      ++m_unreadCnt;
    ++m_fileCnt;
    bool written;
    if (!decision.line.empty()) {
      written = m_out.WriteLine(decision.line);
    } else {
      m_decider.FillRecord(entry, decision, m_record);
      written = m_out.Write(m_record);
    }
    if (!written) return false;
    ShowProgress();
    return true;
  }

  const qvx_CCliDetectOut &GetOut() const { return m_out; }

  // Ends the output; false when it failed.
  bool Finish() {
    m_out.Finish();
    m_ctx.handler->ClearProgress();
    return !m_out.IsFailed();
  }

  long long GetFileCnt() const { return m_fileCnt; }
  long long GetClaimedCnt() const {
    long long claimed = 0;
    for (const Kind &kind : m_kinds) claimed += kind.cnt;
    return claimed;
  }

  void PrintSummary(const qvx_CCliWalkSkips &skips) const {
    const double seconds = SecondsSince(m_start);
    const long long claimed = GetClaimedCnt();
    const long long unclaimed = m_fileCnt - claimed;
    const int width = static_cast<int>(std::to_string(m_fileCnt).size());
    std::string unread;
    if (m_unreadCnt > 0) unread = " (" + std::to_string(m_unreadCnt) + " could not be read)";
    std::fprintf(stderr, "%s, %lld claimed, %lld unclaimed%s; scanned in %.3f s (%.0f files/s), "
                 "configuration loaded in %.3f s\n",
                 Counted(m_fileCnt, "file", "files").c_str(), claimed, unclaimed, unread.c_str(), seconds,
                 seconds > 0 ? static_cast<double>(m_fileCnt) / seconds : 0.0, m_ctx.cfgSeconds);
    const std::string skipped = SkipsText(skips);
    if (!skipped.empty()) std::fprintf(stderr, "skipped: %s\n", skipped.c_str());
    for (const Kind &kind : m_kinds)
      if (kind.cnt > 0) std::fprintf(stderr, "  %*lld  %s\n", width, kind.cnt, qvx_CliQuoteDesc(kind.desc).c_str());
    if (unclaimed > 0) std::fprintf(stderr, "  %*lld  unclaimed\n", width, unclaimed);
  }

 private:
  // The leaves in the root's order, then any other kind that answered, by its description and
  // icon; a deque, so that the pointers handed out stay valid as kinds are added.
  Kind *KindOf(const qvx_CCliDetectDecision &decision) {
    if (decision.kind >= 0) return &m_kinds[static_cast<std::size_t>(decision.kind)];
    if (decision.kind != qvx_CliDetectOtherKind) return nullptr;
    for (std::size_t i = static_cast<std::size_t>(m_leafCnt); i < m_kinds.size(); ++i)
      if (m_kinds[i].desc == decision.otherDesc && m_kinds[i].icon == decision.otherIcon) return &m_kinds[i];
    m_kinds.push_back(Kind{decision.otherDesc, decision.otherIcon, 0});
    return &m_kinds.back();
  }

  void ShowProgress() {
    if ((m_fileCnt & 255) != 0 || !m_ctx.handler->CanShowProgress()) return;
    const Clock::time_point now = Clock::now();
    if (now - m_start < std::chrono::milliseconds(500) || now - m_lastProgress < std::chrono::milliseconds(200)) return;
    m_lastProgress = now;
    m_ctx.handler->ShowProgress("detect: " + std::to_string(m_fileCnt) + " files...");
  }

  static std::string SkipsText(const qvx_CCliWalkSkips &skips) {
    std::string text;
    const auto add = [&text](long long cnt, const char *one, const char *many) {
      if (cnt == 0) return;
      if (!text.empty()) text += ", ";
      text += Counted(cnt, one, many);
    };
    add(skips.hidden, "hidden (--hidden walks them)", "hidden (--hidden walks them)");
    add(skips.ignored, "ignored by .gitignore or .ignore (--no-ignore walks them)",
        "ignored by .gitignore or .ignore (--no-ignore walks them)");
    add(skips.excluded, "excluded by --exclude", "excluded by --exclude");
    add(skips.vcs, "version-control folder", "version-control folders");
    add(skips.linkedFolders, "link to a folder (--follow follows them)", "links to folders (--follow follows them)");
    add(skips.loops, "link that loops back", "links that loop back");
    add(skips.special, "neither file nor folder", "neither files nor folders");
    return text;
  }

  qvx_CCliContext &m_ctx;
  const qvx_CCliDetectDecider &m_decider;
  qvx_CCliDetectOut m_out;
  std::deque<Kind> m_kinds;
  int m_leafCnt;
  qvx_CCliDetectRecord m_record;
  long long m_fileCnt = 0;
  long long m_unreadCnt = 0;
  Clock::time_point m_start;
  Clock::time_point m_lastProgress;
};

// Walks the command's paths with reports to handler (and folders entered ahead by helper, when
// there is one), handing each file to push until it answers false.
qvx_CCliWalkSkips Walk(qvx_CCliContext &ctx, const qvx_CCliDetectArgs &args, qvx_CUtilMsgHandler *handler,
                       qvx_CCliWalkHelper *helper, const std::function<bool(qvx_CCliWalkEntry &)> &push) {
  std::unique_ptr<qvx_CCliPathList> list;
  if (!args.filesFrom.empty()) list.reset(new qvx_CCliPathList(handler, args.filesFrom, args.nul));
  std::size_t argIndex = 0;
  const qvx_TCliPathSource source = [&](qvx_CCliGivenPath &given) {
    if (argIndex < args.paths.size()) {
      given.path = args.paths[argIndex++];
      return true;
    }
    given.listed = true;
    return list && list->Next(given.path);
  };
  qvx_CCliWalk walk(handler, *ctx.project, args.walk, source, helper);
  qvx_CCliWalkEntry entry;
  while (walk.Next(entry))
    if (!push(entry)) break;
  return walk.GetSkips();
}

}  // namespace

int qvx_CliDetect(qvx_CCliContext &ctx, const qvx_CCliDetectArgs &args) {
  // A scan of a million files keeps no report: the handler counts them, and prints each once.
  ctx.handler->SetKeepingRecords(false);
  qvx_CCliDetectDecider decider(*ctx.session, args.all);
  Tally tally(ctx, decider, args);
  const int jobs = args.jobs > 0 ? args.jobs : qvx_CliCoreCnt();
  qvx_CCliWalkSkips skips;
  if (jobs == 1) {
    const std::vector<qvx_CCliHeldReport> none;
    qvx_CCliDetectDecision decision;
    skips = Walk(ctx, args, ctx.handler, nullptr, [&](qvx_CCliWalkEntry &entry) {
      decider.Decide(entry, decision);
      return tally.Take(entry, none, decision);
    });
  } else {
    qvx_CCliDetectPoolSetup setup;
    setup.cfgPath = ctx.session->GetCfgPath();
    if (ctx.sessionOptions) setup.options = *ctx.sessionOptions;
    setup.options.projectRoot = ctx.session->GetProjectRoot();
    setup.all = args.all;
    setup.jobs = jobs;
    setup.leafDescs = decider.GetLeafDescs();
    setup.leafIcons = decider.GetLeafIcons();
    const qvx_CCliDetectOut &out = tally.GetOut();
    setup.makeLine = [&out](const qvx_CCliDetectRecord &record, std::string &line) { out.MakeLine(record, line); };
    skips = qvx_CliDetectOnWorkers(setup,
        [&](qvx_CUtilMsgHandler *handler, qvx_CCliWalkHelper *helper,
            const std::function<bool(qvx_CCliWalkEntry &)> &push) { return Walk(ctx, args, handler, helper, push); },
        [&](const qvx_CCliWalkEntry &entry, const std::vector<qvx_CCliHeldReport> &reports,
            const qvx_CCliDetectDecision &decision) { return tally.Take(entry, reports, decision); },
        [&](const std::vector<qvx_CCliHeldReport> &reports) {
          for (const qvx_CCliHeldReport &report : reports) report.ReportTo(ctx.handler);
        });
  }
  const bool written = tally.Finish();
  if (!ctx.quiet && written) tally.PrintSummary(skips);
  if (args.failUnclaimed && tally.GetClaimedCnt() < tally.GetFileCnt()) return qvx_CliExitFailed;
  return qvx_CliExitOk;
}

CLI::App *qvx_CliAddDetect(CLI::App &app, qvx_CCliDetectArgs &args) {
  CLI::App *detect = app.add_subcommand(
      "detect", "Print the kind of every file under the paths: path, tab, kind ('-' for none); a summary goes to "
                "the error stream");
  detect->add_option("paths", args.paths, "Files and folders (folders are walked in sorted order)");
  detect->add_flag("--all", args.all, "Every kind that claims each file; '*' marks the one that wins");
  detect->add_flag("--hidden", args.walk.hidden, "Walk hidden files and folders too");
  detect->add_flag("--no-ignore", args.walk.noIgnore, "Do not honour .gitignore and .ignore files");
  detect->add_option("--exclude", args.walk.excludes,
                     "Skip what this glob takes (gitignore syntax, from the project root; repeatable)")
      ->allow_extra_args(false)
      ->type_name("GLOB");
  detect->add_flag("--follow", args.walk.follow, "Follow symbolic links to folders (loops are reported)");
  detect->add_option("--files-from", args.filesFrom,
                     "Also the paths in FILE ('-': the standard input), one a line")
      ->type_name("FILE");
  detect->add_flag("-0,--null", args.nul,
                   "Paths in the --files-from list end with a zero byte, and so do the output's fields");
  detect->add_flag("--fail-unclaimed", args.failUnclaimed, "Exit 1 when a file is unclaimed");
  detect->add_option("-j,--jobs", args.jobs,
                     "Files decided at once, each job on a thread with a session of its own (default: one a core; "
                     "1: on the program's own thread); the output is the same at every number")
      ->check(CLI::Range(1, 1024))
      ->type_name("N");
  return detect;
}
