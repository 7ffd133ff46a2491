/*
 * Grows one array for appended text and numbers, keeping m_len at or below m_cap. The array is
 * replaced on growth, so a pointer from GetData holds only until the next append that grows.
 */
#include "quorvex_util/util_str_buf.h"

#include <climits>
#include <cstring>
#include <new>

#include "quorvex_sys/sys_alloc.h"

qvx_CUtilStrBuf::~qvx_CUtilStrBuf() { qvx_SysDeleteArrayFunc(m_data); }

void qvx_CUtilStrBuf::Grow(int extra) {
  if (extra < 0 || m_len > INT_MAX - extra) throw std::bad_alloc();
  const int need = m_len + extra;
  if (need <= m_cap) return;
  // Computed in long long because doubling can pass INT_MAX. With m_cap 64 and need 160, doubling
  // gives 128, so cap becomes 160.
  long long cap = m_cap ? 2LL * m_cap : 64;
  if (cap < need) cap = need;
  if (cap > INT_MAX) cap = INT_MAX;
  char *data = static_cast<char *>(qvx_SysNewArrayOrThrow(static_cast<std::size_t>(cap)));
  if (m_len) std::memcpy(data, m_data, static_cast<std::size_t>(m_len));
  qvx_SysDeleteArrayFunc(m_data);
  m_data = data;
  m_cap = static_cast<int>(cap);
}

void qvx_CUtilStrBuf::Append(const char *text, int len) {
  if (len <= 0) return;
  if (m_cap - m_len < len) Grow(len);
  std::memcpy(m_data + m_len, text, static_cast<std::size_t>(len));
  m_len += len;
}

void qvx_CUtilStrBuf::Append(const char *text) {
  if (text) Append(text, static_cast<int>(std::strlen(text)));
}

void qvx_CUtilStrBuf::AppendInt(long long value) {
  char digits[24];
  int pos = 0;
  // Negating as unsigned also works for the lowest long long, whose magnitude has no signed form.
  unsigned long long magnitude =
      value < 0 ? 0ULL - static_cast<unsigned long long>(value) : static_cast<unsigned long long>(value);
  do {
    digits[pos++] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude);
  if (value < 0) Append('-');
  while (pos) Append(digits[--pos]);
}
