#include "editor/editor_msg_handler.h"

qvx_CEditorMsgHandler::qvx_CEditorMsgHandler(std::FILE *printTo) : m_printTo(printTo) {}

qvx_CEditorMsgHandler::~qvx_CEditorMsgHandler() {}

int qvx_CEditorMsgHandler::GetCnt(int minSeverity) const {
  int cnt = 0;
  for (const Record &record : m_records)
    if (record.severity >= minSeverity) ++cnt;
  return cnt;
}

int qvx_CEditorMsgHandler::GetShownCnt(int minSeverity) const {
  int cnt = 0;
  for (int severity : m_printedSeverities)
    if (severity >= minSeverity) ++cnt;
  return cnt;
}

int qvx_CEditorMsgHandler::GetCntOf(const char *ident) const {
  int cnt = 0;
  for (const Record &record : m_records)
    if (record.msg.m_ident == ident) ++cnt;
  return cnt;
}

void qvx_CEditorMsgHandler::Clear() {
  m_records.clear();
  m_printed.clear();
  m_printedSeverities.clear();
}

void qvx_CEditorMsgHandler::Show(int severity, const qvx_CUtilMsg &msg) {
  m_records.push_back(Record{severity, msg});
  if (!m_printTo) return;
  const qvx_CUtilStr line = msg.FormatReport(severity);
  if (!m_printed.insert(std::string(line.GetStr(), static_cast<std::size_t>(line.GetLen()))).second) return;
  m_printedSeverities.push_back(severity);
  std::fwrite(line.GetStr(), 1, static_cast<std::size_t>(line.GetLen()), m_printTo);
  std::fputc('\n', m_printTo);
  std::fflush(m_printTo);
}
