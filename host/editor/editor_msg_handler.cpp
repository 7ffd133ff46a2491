/*
 * Counts each report shown, keeps it while keeping is on, and prints it unless its exact line was
 * printed before. Report, from the base, leads to Show, where the three happen in that order.
 * ReportUnique only sets a flag around Report, which Show reads to bypass the memory of printed
 * lines.
 */
#include "editor/editor_msg_handler.h"

qvx_CEditorMsgHandler::qvx_CEditorMsgHandler(std::FILE *printTo) : m_printTo(printTo) {}

qvx_CEditorMsgHandler::~qvx_CEditorMsgHandler() {}

namespace {

int SeverityIndex(int severity) {
  // Clamps to the range that the count arrays are indexed by; a severity above qvx_UtilMsgSevFatal
  // counts as that one.
  return severity < qvx_UtilMsgSevNote ? qvx_UtilMsgSevNote : severity > qvx_UtilMsgSevFatal ? qvx_UtilMsgSevFatal : severity;
}

}  // namespace

int qvx_CEditorMsgHandler::GetCnt(int minSeverity) const {
  int cnt = 0;
  for (int severity = SeverityIndex(minSeverity); severity <= qvx_UtilMsgSevFatal; ++severity) cnt += m_cnts[severity];
  return cnt;
}

void qvx_CEditorMsgHandler::ReportUnique(int severity, const qvx_CUtilMsg &msg) {
  m_unique = true;
  try {
    Report(severity, msg);
  } catch (...) {
    // A flag left set would let later repeats through.
    m_unique = false;
    throw;
  }
  m_unique = false;
}

int qvx_CEditorMsgHandler::GetShownCnt(int minSeverity) const {
  int cnt = 0;
  for (int severity = SeverityIndex(minSeverity); severity <= qvx_UtilMsgSevFatal; ++severity)
    cnt += m_shownCnts[severity];
  return cnt;
}

int qvx_CEditorMsgHandler::GetCntOf(const char *ident) const {
  int cnt = 0;
  for (const Record &record : m_records)
    if (record.msg.m_ident == ident) ++cnt;
  return cnt;
}

// Forgetting the printed lines lets each be printed once more; whether reports are kept stays as
// it was set.
void qvx_CEditorMsgHandler::Clear() {
  for (int &cnt : m_cnts) cnt = 0;
  m_records.clear();
  m_printed.clear();
  for (int &cnt : m_shownCnts) cnt = 0;
}

void qvx_CEditorMsgHandler::Show(int severity, const qvx_CUtilMsg &msg) {
  ++m_cnts[SeverityIndex(severity)];
  if (m_keeping) m_records.push_back(Record{severity, msg});
  if (!m_printTo) return;
  const qvx_CUtilStr line = msg.FormatReport(severity);
  if (!m_unique && !m_printed.insert(std::string(line.GetStr(), static_cast<std::size_t>(line.GetLen()))).second)
    return;
  ++m_shownCnts[SeverityIndex(severity)];
  // The line is made already (for the repeats): shown as it stands, one write, not formed again.
  qvx_UtilMsgWriteShown(m_printTo, line.GetStr(), line.GetLen());
  std::fputc('\n', m_printTo);
  std::fflush(m_printTo);
}
