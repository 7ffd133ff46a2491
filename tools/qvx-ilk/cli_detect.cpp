// detect: the kind of every file under the given paths, as the editor's root ilk answers it;
// with --all, every leaf kind that claims each file, the root's answer marked with '*'.
//
// The walk (walk/cli_walk.h) gives the files in order, each is decided here, and the writer
// (output/cli_detect_out.h) prints it. A file that a kind's pattern took but that could not be
// read stays unclaimed, as the module decides, and gets one warning on the error stream, located
// where the reading failed, with the reason the module was silent about. The summary goes to the
// error stream (none with --quiet): files, claimed per kind, unclaimed and unreadable, what the
// walk skipped and why, the time of the scan and, apart, of loading the configuration.

#include <chrono>
#include <cstdio>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "cli_commands.h"
#include "output/cli_detect_out.h"
#include "quorvex_gui_interf/gui_interf_ilk.h"
#include "quorvex_util/util_msg.h"
#include "quorvex_util/util_silent_msg_eval.h"
#include "walk/cli_path_list.h"
#include "walk/cli_walk.h"

namespace {

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// A kind as the output shows it, and how many files it claimed.
struct Kind {
  qvx_CUtilPtr<qvx_CGuiInterfIlk> ilk;
  std::string desc;
  std::string icon;
  long long cnt;
};

class Detection {
 public:
  Detection(qvx_CCliContext &ctx, bool all) : m_ctx(ctx), m_all(all) {
    m_ctx.session->CollectLeaves(m_leaves);
    for (int i = 0; i < m_leaves.GetCnt(); ++i) KindOf(m_leaves.FetchAt(i));
  }

  // Decides entry into record, and warns when a kind could not read it.
  void Decide(const qvx_CCliWalkEntry &entry, qvx_CCliDetectRecord &record) {
    const qvx_CUtilStr path = qvx_CliStrOf(entry.rel);
    record.shown = entry.shown;
    record.claims.clear();
    record.readError.clear();
    Kind *answer;
    qvx_CUtilMsg reason;
    bool unread = false;
    {
      qvx_CUtilSilencedKeeper keeper;
      answer = Detect(m_ctx.session->GetRoot(), path, entry.shown);
      if (!answer && keeper.HasKept()) {
        reason = keeper.GetMsg();
        unread = true;
      }
    }
    if (m_all)
      for (int i = 0; i < m_leaves.GetCnt(); ++i)
        if (Kind *claim = Detect(m_leaves.FetchAt(i), path, entry.shown)) record.claims.push_back(&claim->desc);
    if (unread) {
      record.readError = Warn(entry, reason, true);
    } else if (!entry.brokenLink.empty()) {
      qvx_CUtilMsg msg("tools/qvx-ilk/cli_detect.broken_link", "The symbolic link leads to nothing: [1].");
      msg.AddInfo(entry.rel.c_str());
      msg.AddInfo(entry.brokenLink.c_str());
      record.readError = Warn(entry, msg, false);
      unread = !answer;
    }
    if (answer) {
      ++answer->cnt;
      record.kind = &answer->desc;
      record.icon = &answer->icon;
    } else {
      record.kind = nullptr;
      record.icon = nullptr;
      if (unread) ++m_unreadCnt;
    }
    ++m_fileCnt;
  }

  long long GetFileCnt() const { return m_fileCnt; }
  long long GetClaimedCnt() const {
    long long claimed = 0;
    for (const Kind &kind : m_kinds) claimed += kind.cnt;
    return claimed;
  }

  void PrintSummary(double seconds, const qvx_CCliWalkSkips &skips) const {
    const long long claimed = GetClaimedCnt();
    const long long unclaimed = m_fileCnt - claimed;
    const int width = static_cast<int>(std::to_string(m_fileCnt).size());
    std::string unread;
    if (m_unreadCnt > 0) unread = " (" + std::to_string(m_unreadCnt) + " could not be read)";
    std::fprintf(stderr, "%lld files, %lld claimed, %lld unclaimed%s; scanned in %.3f s (%.0f files/s), "
                 "configuration loaded in %.3f s\n",
                 m_fileCnt, claimed, unclaimed, unread.c_str(), seconds,
                 seconds > 0 ? static_cast<double>(m_fileCnt) / seconds : 0.0, m_ctx.cfgSeconds);
    const std::string skipped = SkipsText(skips);
    if (!skipped.empty()) std::fprintf(stderr, "skipped: %s\n", skipped.c_str());
    for (const Kind &kind : m_kinds)
      if (kind.cnt > 0) std::fprintf(stderr, "  %*lld  %s\n", width, kind.cnt, kind.desc.c_str());
    if (unclaimed > 0) std::fprintf(stderr, "  %*lld  unclaimed\n", width, unclaimed);
  }

 private:
  Kind *KindOf(qvx_CGuiInterfIlk *ilk) {
    for (Kind &kind : m_kinds)
      if (kind.ilk.Get() == ilk) return &kind;
    qvx_CUtilStr icon, iconInfo;
    ilk->GetIcon(icon, iconInfo);
    m_kinds.push_back(Kind{qvx_CUtilPtr<qvx_CGuiInterfIlk>(ilk), qvx_CliStdOf(ilk->GetDesc()), qvx_CliStdOf(icon), 0});
    return &m_kinds.back();
  }

  // The kind that ilk answers for path, or null. A message thrown on the way is reported, and
  // the file counts as unclaimed: one bad file must not end the scan.
  Kind *Detect(qvx_CGuiInterfIlk *ilk, const qvx_CUtilStr &path, const std::string &shown) {
    try {
      const qvx_CUtilPtr<qvx_CGuiInterfIlk> answer = ilk->DetectByPath(path);
      return answer ? KindOf(answer.Get()) : nullptr;
    } catch (const qvx_CUtilMsg &msg) {
      qvx_CliReport(m_ctx, qvx_UtilMsgSevError, "tools/qvx-ilk/cli_detect.detection_failed",
                    "Detection stopped on this file: [1]", shown, qvx_CliStdOf(msg.FormatReport(qvx_UtilMsgSevError)));
      return nullptr;
    }
  }

  // Shows why the file could not be read, located as the user wrote the path, and answers the
  // report as shown. unclaimed: the reason is why no kind claims the file.
  std::string Warn(const qvx_CCliWalkEntry &entry, const qvx_CUtilMsg &reason, bool unclaimed) {
    qvx_CUtilMsg msg(reason.m_ident.IsEmpty() ? "tools/qvx-ilk/cli_detect.unreadable" : reason.m_ident.GetStr(),
                     unclaimed ? "No kind claims this file, since it could not be read: [1]" : "[1]");
    msg.AddInfo(qvx_CliStrOf(qvx_CliRelocated(qvx_CliStdOf(reason.GetLocation()), entry.rel, entry.shown)));
    msg.AddInfo(reason.m_text.IsEmpty() ? qvx_CUtilStr("the reason was lost for want of memory")
                                        : reason.FormatText());
    qvx_CUtilMsgHandler::ReportTo(m_ctx.handler, qvx_UtilMsgSevWarning, msg);
    return qvx_CliStdOf(msg.FormatReport(qvx_UtilMsgSevWarning));
  }

  static std::string SkipsText(const qvx_CCliWalkSkips &skips) {
    std::string text;
    const auto add = [&text](long long cnt, const char *what) {
      if (cnt == 0) return;
      if (!text.empty()) text += ", ";
      text += std::to_string(cnt) + " " + what;
    };
    add(skips.hidden, "hidden (--hidden walks them)");
    add(skips.ignored, "ignored by .gitignore or .ignore (--no-ignore walks them)");
    add(skips.excluded, "excluded by --exclude");
    add(skips.vcs, "version-control folders");
    add(skips.linkedFolders, "links to folders (--follow follows them)");
    add(skips.loops, "links that loop back");
    add(skips.special, "neither files nor folders");
    return text;
  }

  qvx_CCliContext &m_ctx;
  bool m_all;
  qvx_CUtilPtrArray<qvx_CGuiInterfIlk> m_leaves;
  // The leaves in the root's order, then any other kind that answered; a deque, so that the
  // pointers handed out stay valid as kinds are added.
  std::deque<Kind> m_kinds;
  long long m_fileCnt = 0;
  long long m_unreadCnt = 0;
};

void ShowProgress(qvx_CCliContext &ctx, long long cnt, Clock::time_point start, Clock::time_point &last) {
  if ((cnt & 255) != 0 || !ctx.handler->CanShowProgress()) return;
  const Clock::time_point now = Clock::now();
  if (now - start < std::chrono::milliseconds(500) || now - last < std::chrono::milliseconds(200)) return;
  last = now;
  ctx.handler->ShowProgress("detect: " + std::to_string(cnt) + " files...");
}

}  // namespace

std::string qvx_CliRelocated(const std::string &location, const std::string &rel, const std::string &shown) {
  if (location.compare(0, rel.size(), rel) != 0 || (location.size() > rel.size() && location[rel.size()] != ':'))
    return location;
  return shown + location.substr(rel.size());
}

int qvx_CliDetect(qvx_CCliContext &ctx, const qvx_CCliDetectArgs &args) {
  std::unique_ptr<qvx_CCliPathList> list;
  if (!args.filesFrom.empty()) list.reset(new qvx_CCliPathList(ctx.handler, args.filesFrom, args.nul));
  std::size_t argIndex = 0;
  const qvx_TCliPathSource source = [&](std::string &path) {
    if (argIndex < args.paths.size()) {
      path = args.paths[argIndex++];
      return true;
    }
    return list && list->Next(path);
  };
  qvx_CCliWalk walk(ctx.handler, *ctx.project, args.walk, source);
  const qvx_ECliDetectFormat format = ctx.jsonLines ? qvx_ECliDetectFormat::JsonLines
                                      : ctx.json     ? qvx_ECliDetectFormat::Json
                                                     : qvx_ECliDetectFormat::Text;
  qvx_CCliDetectOut out(format, args.all, args.nul);
  Detection detection(ctx, args.all);

  const Clock::time_point start = Clock::now();
  Clock::time_point lastProgress = start;
  qvx_CCliWalkEntry entry;
  qvx_CCliDetectRecord record;
  while (walk.Next(entry)) {
    detection.Decide(entry, record);
    // Output that goes nowhere ends the scan; the failure is reported at the end.
    if (!out.Write(record)) break;
    ShowProgress(ctx, detection.GetFileCnt(), start, lastProgress);
  }
  out.Finish();
  ctx.handler->ClearProgress();
  if (!ctx.quiet && !out.IsFailed()) detection.PrintSummary(SecondsSince(start), walk.GetSkips());
  if (args.failUnclaimed && detection.GetClaimedCnt() < detection.GetFileCnt()) return qvx_CliExitFailed;
  return qvx_CliExitOk;
}
