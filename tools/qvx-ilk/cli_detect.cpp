// detect: the kind of every file under the given paths, as the editor's root ilk answers it;
// with --all, every leaf kind that claims each file, the root's answer marked with '*'.
//
// Output, one line a file: the path, a tab, and the kind's description, or '-' for none (with
// --all, one tab-separated field per claiming kind). With --json, one array of objects with
// "path", "ilk" (null when unclaimed) and "icon" ("claims" too with --all). The summary goes to
// the error stream: files, claimed per kind, unclaimed, the time of the scan and, apart, of
// loading the configuration.

#include <chrono>
#include <cstdio>
#include <deque>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "cli_commands.h"
#include "cli_walk.h"
#include "quorvex_gui_interf/gui_interf_ilk.h"
#include "quorvex_util/util_msg.h"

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
  Detection(qvx_CCliContext &ctx, bool all) : m_ctx(ctx), m_all(all), m_fileCnt(0), m_start(Clock::now()) {
    m_ctx.session->CollectLeaves(m_leaves);
    for (int i = 0; i < m_leaves.GetCnt(); ++i) KindOf(m_leaves.FetchAt(i));
    m_lastProgress = m_start;
  }

  void Visit(const std::string &shown, const std::string &abs) {
    const qvx_CUtilStr path = qvx_CliStrOf(abs);
    Kind *answer = Detect(m_ctx.session->GetRoot(), path, shown);
    std::vector<Kind *> claims;
    if (m_all)
      for (int i = 0; i < m_leaves.GetCnt(); ++i)
        if (Kind *claim = Detect(m_leaves.FetchAt(i), path, shown)) claims.push_back(claim);
    if (answer) ++answer->cnt;
    ++m_fileCnt;
    if (m_ctx.json)
      AddJson(shown, answer, claims);
    else
      PrintLine(shown, answer, claims);
    if ((m_fileCnt & 255) == 0) ShowProgress();
  }

  void Finish() {
    m_ctx.handler->ClearProgress();
    if (m_ctx.json) {
      const std::string text = m_json.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
      std::fwrite(text.data(), 1, text.size(), stdout);
    }
    std::fflush(stdout);
    PrintSummary(SecondsSince(m_start));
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

  void PrintLine(const std::string &shown, const Kind *answer, const std::vector<Kind *> &claims) {
    m_line.assign(shown);
    if (!m_all) {
      m_line += '\t';
      m_line += answer ? answer->desc : std::string("-");
    } else if (claims.empty()) {
      m_line += "\t-";
    } else {
      for (const Kind *claim : claims) {
        m_line += claim == answer ? "\t*" : "\t";
        m_line += claim->desc;
      }
    }
    m_line += '\n';
    std::fwrite(m_line.data(), 1, m_line.size(), stdout);
  }

  void AddJson(const std::string &shown, const Kind *answer, const std::vector<Kind *> &claims) {
    nlohmann::ordered_json entry = {{"path", shown}, {"ilk", nullptr}, {"icon", nullptr}};
    if (answer) {
      entry["ilk"] = answer->desc;
      entry["icon"] = answer->icon;
    }
    if (m_all) {
      entry["claims"] = nlohmann::ordered_json::array();
      for (const Kind *claim : claims) entry["claims"].push_back(claim->desc);
    }
    m_json.push_back(std::move(entry));
  }

  void ShowProgress() {
    if (!m_ctx.handler->CanShowProgress()) return;
    const Clock::time_point now = Clock::now();
    if (now - m_start < std::chrono::milliseconds(500) || now - m_lastProgress < std::chrono::milliseconds(200)) return;
    m_lastProgress = now;
    m_ctx.handler->ShowProgress("detect: " + std::to_string(m_fileCnt) + " files...");
  }

  void PrintSummary(double seconds) const {
    long long claimed = 0;
    for (const Kind &kind : m_kinds) claimed += kind.cnt;
    const long long unclaimed = m_fileCnt - claimed;
    const int width = static_cast<int>(std::to_string(m_fileCnt).size());
    std::fprintf(stderr, "%lld files, %lld claimed, %lld unclaimed; scanned in %.3f s (%.0f files/s), "
                 "configuration loaded in %.3f s\n",
                 m_fileCnt, claimed, unclaimed, seconds, seconds > 0 ? static_cast<double>(m_fileCnt) / seconds : 0.0,
                 m_ctx.cfgSeconds);
    for (const Kind &kind : m_kinds)
      if (kind.cnt > 0) std::fprintf(stderr, "  %*lld  %s\n", width, kind.cnt, kind.desc.c_str());
    if (unclaimed > 0) std::fprintf(stderr, "  %*lld  unclaimed\n", width, unclaimed);
  }

  qvx_CCliContext &m_ctx;
  bool m_all;
  qvx_CUtilPtrArray<qvx_CGuiInterfIlk> m_leaves;
  // The leaves in the root's order, then any other kind that answered; a deque, so that the
  // pointers handed out stay valid as kinds are added.
  std::deque<Kind> m_kinds;
  long long m_fileCnt;
  std::string m_line;
  nlohmann::ordered_json m_json = nlohmann::ordered_json::array();
  Clock::time_point m_start;
  Clock::time_point m_lastProgress;
};

}  // namespace

int qvx_CliDetect(qvx_CCliContext &ctx, const qvx_CCliDetectArgs &args) {
  Detection detection(ctx, args.all);
  for (const std::string &path : args.paths)
    qvx_CliWalk(ctx.handler, path,
                [&detection](const std::string &shown, const std::string &abs) { detection.Visit(shown, abs); });
  detection.Finish();
  return qvx_CliExitOk;
}
