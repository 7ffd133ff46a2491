/*
 * Asks the session's root kind, and on request each leaf kind, whether it claims a file, and turns
 * the answers into indices, a held warning and pointers for output. The constructor fixes the leaf
 * list with its descriptions and icons; Decide then fills a decision through Detect and Warn, and
 * FillRecord translates that decision, so it has to run after Decide. The session is held by
 * reference and must outlive the decider.
 */
#include "detect/cli_detect_decide.h"

#include "project/cli_project.h"
#include "cli_context.h"
#include "quorvex_util/util_file_read_cache.h"
#include "quorvex_util/util_msg.h"
#include "quorvex_util/util_silent_msg_eval.h"

qvx_CCliDetectDecider::qvx_CCliDetectDecider(qvx_CEditorSession &session, bool all) : m_session(session), m_all(all) {
  // The three vectors run in parallel: index i names the same leaf in each, and decisions carry
  // that index.
  m_session.CollectLeaves(m_leaves);
  for (int i = 0; i < m_leaves.GetCnt(); ++i) {
    qvx_CGuiInterfIlk *leaf = m_leaves.FetchAt(i);
    qvx_CUtilStr icon, iconInfo;
    leaf->GetIcon(icon, iconInfo);
    m_descs.push_back(qvx_CliStdOf(leaf->GetDesc()));
    m_icons.push_back(qvx_CliStdOf(icon));
  }
}

void qvx_CCliDetectDecider::Decide(const qvx_CCliWalkEntry &entry, qvx_CCliDetectDecision &decision) {
  // A reused decision must start empty, since claims are appended and Detect keeps an unreadReason
  // that is already set.
  decision = qvx_CCliDetectDecision();
  const qvx_CUtilStr path = qvx_CliStrOf(entry.rel);
  qvx_CUtilFileReadCache cache;
  qvx_CUtilMsg reason;
  bool unread = false;
  {
    qvx_CUtilSilencedKeeper keeper;
    decision.kind = Detect(m_session.GetRoot(), path, entry.shown, decision);
    // A kept message counts only when no kind answered; if one kind fails to read the file but
    // another claims it, no warning is made.
    if (decision.kind == qvx_CliDetectNoKind && keeper.HasKept()) {
      reason = keeper.GetMsg();
      unread = true;
    }
  }
  if (m_all)
    for (int i = 0; i < m_leaves.GetCnt(); ++i)
      if (Detect(m_leaves.FetchAt(i), path, entry.shown, decision) != qvx_CliDetectNoKind) decision.claims.push_back(i);
  if (unread) {
    const qvx_CUtilMsg &why = reason;
    decision.unreadReason = qvx_CliRelocated(qvx_CliStdOf(why.FormatReport(qvx_UtilMsgSevError)), entry.rel, entry.shown);
    Warn(entry, reason, true, decision);
  } else if (!entry.brokenLink.empty()) {
    // The first info is the location, so [1] in the text is the second one, the link's target.
    qvx_CUtilMsg msg("tools/qvx-ilk/cli_detect.broken_link", "The symbolic link leads to nothing: [1].");
    msg.AddInfo(entry.rel.c_str());
    msg.AddInfo(entry.brokenLink.c_str());
    Warn(entry, msg, false, decision);
    // A dangling link that a kind still claims gets the warning but does not count as unread.
    unread = decision.kind == qvx_CliDetectNoKind;
  }
  decision.unread = unread && decision.kind == qvx_CliDetectNoKind;
}

void qvx_CCliDetectDecider::FillRecord(const qvx_CCliWalkEntry &entry, const qvx_CCliDetectDecision &decision,
                                       qvx_CCliDetectRecord &record) const {
  record.shown = entry.shown;
  record.claims.clear();
  for (int claim : decision.claims) record.claims.push_back(&m_descs[static_cast<std::size_t>(claim)]);
  record.readError = decision.readError;
  // Kind 2 yields the third leaf's strings, -2 the strings stored in the decision, and -1 null
  // pointers.
  if (decision.kind >= 0) {
    record.kind = &m_descs[static_cast<std::size_t>(decision.kind)];
    record.icon = &m_icons[static_cast<std::size_t>(decision.kind)];
  } else if (decision.kind == qvx_CliDetectOtherKind) {
    record.kind = &decision.otherDesc;
    record.icon = &decision.otherIcon;
  } else {
    record.kind = nullptr;
    record.icon = nullptr;
  }
}

int qvx_CCliDetectDecider::Detect(qvx_CGuiInterfIlk *ilk, const qvx_CUtilStr &path, const std::string &shown,
                                  qvx_CCliDetectDecision &decision) {
  try {
    const qvx_CUtilPtr<qvx_CGuiInterfIlk> answer = ilk->DetectByPath(path);
    if (!answer) return qvx_CliDetectNoKind;
    // Leaves are matched by object identity, so two leaves with equal descriptions stay distinct.
    for (int i = 0; i < m_leaves.GetCnt(); ++i)
      if (m_leaves.FetchAt(i) == answer.Get()) return i;
    qvx_CUtilStr icon, iconInfo;
    answer->GetIcon(icon, iconInfo);
    decision.otherDesc = qvx_CliStdOf(answer->GetDesc());
    decision.otherIcon = qvx_CliStdOf(icon);
    return qvx_CliDetectOtherKind;
  } catch (const qvx_CUtilMsg &msg) {
    qvx_CUtilMsg report("tools/qvx-ilk/cli_detect.detection_failed", "Detection stopped on this file: [1]");
    report.AddInfo(qvx_CliStrOf(shown));
    report.AddInfo(msg.FormatReport(qvx_UtilMsgSevError));
    qvx_CUtilMsgHandler::ReportTo(m_session.GetMsgHandler(), qvx_UtilMsgSevError, report);
    // The root is asked first, so its reason stays when a leaf then throws on the same file.
    if (decision.unreadReason.empty()) decision.unreadReason = qvx_CliStdOf(msg.FormatReport(qvx_UtilMsgSevError));
    return qvx_CliDetectNoKind;
  }
}

// The report is located as the user wrote the path. unclaimed: the reason is why no kind
// claims the file.
void qvx_CCliDetectDecider::Warn(const qvx_CCliWalkEntry &entry, const qvx_CUtilMsg &reason, bool unclaimed,
                                 qvx_CCliDetectDecision &decision) {
  // A reason without an ident or text still gives a complete warning through the fallbacks here
  // and below.
  qvx_CUtilMsg msg(reason.m_ident.IsEmpty() ? "tools/qvx-ilk/cli_detect.unreadable" : reason.m_ident.GetStr(),
                   unclaimed ? "No kind claims this file, since it could not be read: [1]" : "[1]");
  msg.AddInfo(qvx_CliStrOf(qvx_CliRelocated(qvx_CliStdOf(reason.GetLocation()), entry.rel, entry.shown)));
  msg.AddInfo(reason.m_text.IsEmpty() ? qvx_CUtilStr("the reason was lost for want of memory") : reason.FormatText());
  decision.warning = qvx_CCliHeldReport::Of(qvx_UtilMsgSevWarning, msg);
  decision.readError = qvx_CliStdOf(msg.FormatReport(qvx_UtilMsgSevWarning));
}
