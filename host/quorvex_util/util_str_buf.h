// qvx_CUtilStrBuf: a growable character buffer for composing text (messages, written documents)
// that ends in one qvx_CUtilStr. Its memory goes through the host's array allocation pointers;
// growth doubles, so appending is linear overall. Throws std::bad_alloc when it cannot grow.
#pragma once

#include "quorvex_util/util_api.h"
#include "quorvex_util/util_str.h"

class QVX_UTIL_API qvx_CUtilStrBuf {
 public:
  qvx_CUtilStrBuf() noexcept : m_data(nullptr), m_len(0), m_cap(0) {}
  ~qvx_CUtilStrBuf();
  qvx_CUtilStrBuf(const qvx_CUtilStrBuf &) = delete;
  qvx_CUtilStrBuf &operator=(const qvx_CUtilStrBuf &) = delete;

  void Append(const char *text, int len);
  void Append(const char *text);
  void Append(const qvx_CUtilStr &str) { Append(str.GetStr(), str.GetLen()); }
  void Append(char ch) {
    if (m_len == m_cap) Grow(1);
    m_data[m_len++] = ch;
  }
  void AppendInt(long long value);

  const char *GetData() const noexcept { return m_data; }
  int GetLen() const noexcept { return m_len; }
  void Clear() noexcept { m_len = 0; }
  qvx_CUtilStr ToStr() const { return qvx_CUtilStr(m_data, m_len); }

 private:
  void Grow(int extra);

  char *m_data;
  int m_len;
  int m_cap;
};
