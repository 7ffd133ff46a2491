/*
 * Prints detection records to standard output as text, as one JSON array or as JSON Lines. Write
 * builds each record in a reused buffer and hands it on in one piece. The running count decides
 * between the array's opening and a separator, so Finish has to follow the last Write to close the
 * array.
 */
#include "cli_detect_out.h"

#include <cstdio>

#include "output/cli_quote.h"

qvx_CCliDetectOut::qvx_CCliDetectOut(qvx_ECliDetectFormat format, bool all, bool nul)
    : m_format(format), m_all(all), m_nul(nul), m_out(stdout, format == qvx_ECliDetectFormat::JsonLines), m_cnt(0) {}

bool qvx_CCliDetectOut::Write(const qvx_CCliDetectRecord &record) {
  m_line.clear();
  if (m_format == qvx_ECliDetectFormat::Text) {
    AppendText(record);
  } else {
    // The line break after an object comes from the next record or from Finish: two records give
    // "[", two indented objects with a comma between them, and "]".
    if (m_format == qvx_ECliDetectFormat::Json) m_line += m_cnt == 0 ? "[\n  " : ",\n  ";
    AppendObject(record);
    if (m_format == qvx_ECliDetectFormat::JsonLines) m_line += '\n';
  }
  ++m_cnt;
  return m_out.Write(m_line);
}

void qvx_CCliDetectOut::Finish() {
  if (m_format == qvx_ECliDetectFormat::Json) m_out.Write(m_cnt == 0 ? "[]\n" : "\n]\n");
}

void qvx_CCliDetectOut::AppendText(const qvx_CCliDetectRecord &record) {
  // With m_nul the path goes out unquoted, and a record is two NUL-ended fields, path and kinds;
  // several claims are still parted by tabs inside the second.
  if (m_nul) {
    m_line += record.shown;
    m_line += '\0';
  } else {
    m_line += qvx_CliQuotePath(record.shown);
    m_line += '\t';
  }
  if (!m_all) {
    m_line += record.kind ? *record.kind : std::string("-");
  } else if (record.claims.empty()) {
    m_line += '-';
  } else {
    for (std::size_t i = 0; i < record.claims.size(); ++i) {
      if (i > 0) m_line += '\t';
      // The star marks the deciding kind among the claims: A and B with B chosen give "A", a tab
      // and "*B".
      if (record.claims[i] == record.kind) m_line += '*';
      m_line += *record.claims[i];
    }
  }
  m_line += m_nul ? '\0' : '\n';
}

void qvx_CCliDetectOut::AppendObject(const qvx_CCliDetectRecord &record) {
  m_line += "{\"path\": ";
  qvx_CliAppendJsonStr(m_line, record.shown);
  // A JSON string cannot carry bytes that are not UTF-8, so such a path is also given exactly, in
  // base64.
  if (!qvx_CliIsUtf8(record.shown)) {
    m_line += ", \"path_base64\": \"";
    m_line += qvx_CliBase64(record.shown);
    m_line += '"';
  }
  m_line += ", \"ilk\": ";
  if (record.kind)
    qvx_CliAppendJsonStr(m_line, *record.kind);
  else
    m_line += "null";
  m_line += ", \"icon\": ";
  if (record.icon)
    qvx_CliAppendJsonStr(m_line, *record.icon);
  else
    m_line += "null";
  if (m_all) {
    m_line += ", \"claims\": [";
    for (std::size_t i = 0; i < record.claims.size(); ++i) {
      if (i > 0) m_line += ", ";
      qvx_CliAppendJsonStr(m_line, *record.claims[i]);
    }
    m_line += ']';
  }
  if (!record.readError.empty()) {
    m_line += ", \"read_error\": ";
    qvx_CliAppendJsonStr(m_line, record.readError);
  }
  m_line += '}';
}
