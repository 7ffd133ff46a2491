#include "quorvex_util/util_msg.h"

#include <cstring>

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

namespace {

// Hands the text of msg to sink(text, len) in pieces, each placeholder that has an info
// replaced by it.
template <class Sink>
void EmitText(const qvx_CUtilMsg &msg, Sink &&sink) {
  const char *text = msg.m_text.GetStr();
  const int len = msg.m_text.GetLen();
  int pos = 0;
  int plainStart = 0;
  while (pos < len) {
    if (text[pos] == '[') {
      int end = pos + 1;
      long long number = 0;
      while (end < len && text[end] >= '0' && text[end] <= '9' && number < 1000000) {
        number = number * 10 + (text[end] - '0');
        ++end;
      }
      if (end > pos + 1 && end < len && text[end] == ']' && number >= 1 && number < msg.GetInfoCnt()) {
        sink(text + plainStart, pos - plainStart);
        const qvx_CUtilStr info = msg.GetInfo(static_cast<int>(number));
        sink(info.GetStr(), info.GetLen());
        pos = end + 1;
        plainStart = pos;
        continue;
      }
    }
    ++pos;
  }
  sink(text + plainStart, pos - plainStart);
}

// The same for the whole report line, "LOCATION: error: TEXT [IDENT]", without its line end.
template <class Sink>
void EmitReport(const qvx_CUtilMsg &msg, int severity, Sink &&sink) {
  const qvx_CUtilStr location = msg.GetLocation();
  if (!location.IsEmpty()) {
    sink(location.GetStr(), location.GetLen());
    sink(": ", 2);
  }
  const char *sevName = qvx_UtilMsgSevName(severity);
  sink(sevName, static_cast<int>(std::strlen(sevName)));
  sink(": ", 2);
  // Texts may begin with a blank to read well behind a prefix; the report supplies its own.
  bool atStart = true;
  EmitText(msg, [&](const char *piece, int len) {
    while (atStart && len > 0 && *piece == ' ') {
      ++piece;
      --len;
    }
    if (len > 0) atStart = false;
    sink(piece, len);
  });
  if (!msg.m_ident.IsEmpty()) {
    sink(" [", 2);
    sink(msg.m_ident.GetStr(), msg.m_ident.GetLen());
    sink("]", 1);
  }
}

}  // namespace

qvx_CUtilStr qvx_CUtilMsg::FormatText() const {
  qvx_CUtilStrBuf out;
  EmitText(*this, [&out](const char *piece, int len) { out.Append(piece, len); });
  return out.ToStr();
}

qvx_CUtilStr qvx_CUtilMsg::FormatReport(int severity) const {
  qvx_CUtilStrBuf out;
  EmitReport(*this, severity, [&out](const char *piece, int len) { out.Append(piece, len); });
  return out.ToStr();
}

namespace {

// Collects what is shown on the stack and writes it in as few writes as its size allows: the
// error stream is unbuffered, and a report written piece by piece costs a system call a piece
// and can be split by another thread's line.
class ShownWriter {
 public:
  explicit ShownWriter(std::FILE *stream) : m_stream(stream), m_len(0) {}
  ~ShownWriter() { Flush(); }

  void Put(const char *text, int len) {
    static const char kHex[] = "0123456789abcdef";
    for (int i = 0; i < len; ++i) {
      const unsigned char c = static_cast<unsigned char>(text[i]);
      if (c >= 0x20 && c != 0x7F) {
        Byte(static_cast<char>(c));
      } else if (c == '\n' || c == '\t' || c == '\r') {
        Byte('\\');
        Byte(c == '\n' ? 'n' : c == '\t' ? 't' : 'r');
      } else {
        Byte('\\');
        Byte('x');
        Byte(kHex[c >> 4]);
        Byte(kHex[c & 15]);
      }
    }
  }

 private:
  void Byte(char c) {
    if (m_len == sizeof(m_buf)) Flush();
    m_buf[m_len++] = c;
  }
  void Flush() {
    if (m_len > 0) std::fwrite(m_buf, 1, m_len, m_stream);
    m_len = 0;
  }

  std::FILE *m_stream;
  char m_buf[2048];
  std::size_t m_len;
};

}  // namespace

void qvx_UtilMsgWriteShown(std::FILE *stream, const char *text, int len) {
  ShownWriter writer(stream);
  writer.Put(text, len);
}

void qvx_CUtilMsg::PrintReport(std::FILE *stream, int severity) const {
  ShownWriter writer(stream);
  EmitReport(*this, severity, [&writer](const char *piece, int len) { writer.Put(piece, len); });
}
