#include "quorvex_util/util_msg.h"

#include "quorvex_util/util_str_buf.h"

const char *qvx_UtilMsgSevName(int severity) {
  if (severity <= qvx_UtilMsgSevNote) return "note";
  if (severity == qvx_UtilMsgSevWarning) return "warning";
  if (severity == qvx_UtilMsgSevError) return "error";
  return "fatal";
}

qvx_CUtilMsg::qvx_CUtilMsg() {}

qvx_CUtilMsg::qvx_CUtilMsg(const char *ident, const char *text) : m_ident(ident), m_text(text) {}

qvx_CUtilMsg::qvx_CUtilMsg(const qvx_CUtilMsg &other)
    : m_ident(other.m_ident), m_text(other.m_text), m_infos(other.m_infos) {}

qvx_CUtilMsg &qvx_CUtilMsg::operator=(const qvx_CUtilMsg &other) {
  m_infos = other.m_infos;
  m_ident = other.m_ident;
  m_text = other.m_text;
  return *this;
}

qvx_CUtilMsg::~qvx_CUtilMsg() {}

void qvx_CUtilMsg::AddInfo(const char *info) { m_infos.InsertBack(qvx_CUtilStr(info)); }

void qvx_CUtilMsg::AddInfo(const qvx_CUtilStr &info) { m_infos.InsertBack(info); }

qvx_CUtilStr qvx_CUtilMsg::GetInfo(int index) const {
  if (index < 0 || index >= m_infos.GetCnt()) return qvx_CUtilStr();
  return m_infos.GetData()[index];
}

qvx_CUtilStr qvx_CUtilMsg::FormatText() const {
  const char *text = m_text.GetStr();
  const int len = m_text.GetLen();
  qvx_CUtilStrBuf out;
  int pos = 0;
  while (pos < len) {
    if (text[pos] == '[') {
      int end = pos + 1;
      long long number = 0;
      while (end < len && text[end] >= '0' && text[end] <= '9' && number < 1000000) {
        number = number * 10 + (text[end] - '0');
        ++end;
      }
      if (end > pos + 1 && end < len && text[end] == ']' && number >= 1 &&
          number < m_infos.GetCnt()) {
        out.Append(m_infos.GetData()[number]);
        pos = end + 1;
        continue;
      }
    }
    out.Append(text[pos++]);
  }
  return out.ToStr();
}

qvx_CUtilStr qvx_CUtilMsg::FormatReport(int severity) const {
  qvx_CUtilStrBuf out;
  const qvx_CUtilStr location = GetLocation();
  if (!location.IsEmpty()) {
    out.Append(location);
    out.Append(": ");
  }
  out.Append(qvx_UtilMsgSevName(severity));
  out.Append(": ");
  // Texts may begin with a blank to read well behind a prefix; the report supplies its own.
  const qvx_CUtilStr text = FormatText();
  int skip = 0;
  while (skip < text.GetLen() && text.GetStr()[skip] == ' ') ++skip;
  out.Append(text.GetStr() + skip, text.GetLen() - skip);
  if (!m_ident.IsEmpty()) {
    out.Append(" [");
    out.Append(m_ident);
    out.Append(']');
  }
  return out.ToStr();
}
