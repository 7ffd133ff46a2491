/*
 * A record becomes a line in MakeLine, and WriteLine puts it out with what the chosen format needs
 * around it. m_cnt links the calls: it picks the opening or the separator in WriteLine and tells
 * Finish whether an array was opened. Finish therefore comes once, after the last line.
 */
#include "cli_detect_out.h"

#include <cstdio>

#include "output/cli_quote.h"

qvx_CCliDetectOut::qvx_CCliDetectOut(qvx_ECliDetectFormat format, bool all, bool nul)
    : m_format(format), m_all(all), m_nul(nul), m_out(stdout, format == qvx_ECliDetectFormat::JsonLines), m_cnt(0) {}

bool qvx_CCliDetectOut::Write(const qvx_CCliDetectRecord &record) {
  MakeLine(record, m_made);
  return WriteLine(m_made);
}

void qvx_CCliDetectOut::MakeLine(const qvx_CCliDetectRecord &record, std::string &line) const {
  line.clear();
  if (m_format == qvx_ECliDetectFormat::Text) {
    AppendText(record, line);
  } else {
    AppendObject(record, line);
    // An array's object gets no line end here, since only the next WriteLine or Finish knows
    // whether a comma or the closing bracket follows.
    if (m_format == qvx_ECliDetectFormat::JsonLines) line += '\n';
  }
}

bool qvx_CCliDetectOut::WriteLine(const std::string &line) {
  // Objects A and B go out as "[\n  A" and ",\n  B", and Finish adds "\n]\n".
  const bool first = m_cnt++ == 0;
  if (m_format != qvx_ECliDetectFormat::Json) return m_out.Write(line);
  m_line.assign(first ? "[\n  " : ",\n  ");
  m_line += line;
  return m_out.Write(m_line);
}

void qvx_CCliDetectOut::Finish() {
  // With no record written the opening bracket is still missing, so the whole empty array is
  // printed here.
  if (m_format == qvx_ECliDetectFormat::Json) m_out.Write(m_cnt == 0 ? "[]\n" : "\n]\n");
  m_out.Flush();
}

void qvx_CCliDetectOut::AppendText(const qvx_CCliDetectRecord &record, std::string &line) const {
  if (m_nul) {
    line += record.shown;
    line += '\0';
  } else {
    line += qvx_CliQuotePath(record.shown);
    line += '\t';
  }
  // A description that holds a tab or a line break would break the line's fields: quoted then,
  // as a path is; with -0, nothing in it can.
  const auto desc = [this](const std::string &text) { return m_nul ? text : qvx_CliQuoteDesc(text); };
  if (!m_all) {
    line += record.kind ? desc(*record.kind) : std::string("-");
  } else if (record.claims.empty()) {
    line += '-';
  } else {
    for (std::size_t i = 0; i < record.claims.size(); ++i) {
      if (i > 0) line += '\t';
      // The mark stands before the description and outside its quotes, so it is not part of the
      // quoted text.
      if (record.claims[i] == record.kind) line += '*';
      line += desc(*record.claims[i]);
    }
  }
  line += m_nul ? '\0' : '\n';
}

void qvx_CCliDetectOut::AppendObject(const qvx_CCliDetectRecord &record, std::string &line) const {
  line += "{\"path\": ";
  qvx_CliAppendJsonStr(line, record.shown);
  if (!qvx_CliIsUtf8(record.shown)) {
    line += ", \"path_base64\": \"";
    line += qvx_CliBase64(record.shown);
    line += '"';
  }
  line += ", \"ilk\": ";
  if (record.kind)
    qvx_CliAppendJsonStr(line, *record.kind);
  else
    line += "null";
  line += ", \"icon\": ";
  if (record.icon)
    qvx_CliAppendJsonStr(line, *record.icon);
  else
    line += "null";
  if (m_all) {
    line += ", \"claims\": [";
    for (std::size_t i = 0; i < record.claims.size(); ++i) {
      if (i > 0) line += ", ";
      qvx_CliAppendJsonStr(line, *record.claims[i]);
    }
    line += ']';
  }
  // Left out when empty, unlike ilk and icon, which are written as null.
  if (!record.readError.empty()) {
    line += ", \"read_error\": ";
    qvx_CliAppendJsonStr(line, record.readError);
  }
  line += '}';
}
