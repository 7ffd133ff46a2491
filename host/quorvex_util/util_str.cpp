/*
 * Allocates, shares and compares the counted text blocks behind qvx_CUtilStr. Non-empty text gets
 * a block from NewRep with a count of one; copies only raise that count, and FreeRep takes the
 * block back when the last holder lets go. Empty text never gets a block, which IsEmpty relies on.
 */
#include "quorvex_util/util_str.h"

#include <climits>
#include <cstddef>
#include <new>

#include "quorvex_sys/sys_alloc.h"

qvx_CUtilStr::Rep *qvx_CUtilStr::NewRep(int len) {
  const std::size_t header = offsetof(Rep, text);
  // Header, text and terminator together must fit in an int: with an 8-byte header, the longest
  // text has INT_MAX - 9 characters.
  if (len < 0 || static_cast<std::size_t>(len) > static_cast<std::size_t>(INT_MAX) - header - 1)
    throw std::bad_alloc();
  Rep *rep = static_cast<Rep *>(qvx_SysNewArrayOrThrow(header + static_cast<std::size_t>(len) + 1));
  rep->refCnt = 1;
  rep->len = len;
  rep->text[len] = '\0';
  return rep;
}

void qvx_CUtilStr::FreeRep(Rep *rep) noexcept { qvx_SysDeleteArrayFunc(rep); }

qvx_CUtilStr::qvx_CUtilStr(const char *text) : m_rep(nullptr) {
  if (!text) return;
  const std::size_t len = std::strlen(text);
  if (len > static_cast<std::size_t>(INT_MAX)) throw std::bad_alloc();
  *this = qvx_CUtilStr(text, static_cast<int>(len));
}

qvx_CUtilStr::qvx_CUtilStr(const char *text, int len) : m_rep(nullptr) {
  if (!text || len <= 0) return;
  m_rep = NewRep(len);
  std::memcpy(m_rep->text, text, static_cast<std::size_t>(len));
}

qvx_CUtilStr qvx_CUtilStr::MakeUninit(int len, char **text) {
  qvx_CUtilStr str;
  if (len > 0) {
    str.m_rep = NewRep(len);
    *text = str.m_rep->text;
  } else {
    *text = nullptr;
  }
  return str;
}

qvx_CUtilStr &qvx_CUtilStr::operator=(const qvx_CUtilStr &other) noexcept {
  // Counting up before releasing keeps self-assignment valid: a count of 1 goes to 2 and back,
  // never to 0.
  if (other.m_rep) ++other.m_rep->refCnt;
  ReleaseRep(m_rep);
  m_rep = other.m_rep;
  return *this;
}

qvx_CUtilStr &qvx_CUtilStr::operator=(qvx_CUtilStr &&other) noexcept {
  if (this != &other) {
    ReleaseRep(m_rep);
    m_rep = other.m_rep;
    other.m_rep = nullptr;
  }
  return *this;
}

qvx_CUtilStr &qvx_CUtilStr::operator=(const char *text) { return *this = qvx_CUtilStr(text); }

namespace {

int CompareBytes(const char *a, int alen, const char *b, int blen) {
  const int common = alen < blen ? alen : blen;
  const int diff = std::memcmp(a, b, static_cast<std::size_t>(common));
  // "ab" and "abc" tie over their 2 common bytes, so the length decides and "ab" sorts first.
  if (diff != 0) return diff;
  return alen < blen ? -1 : (alen > blen ? 1 : 0);
}

}  // namespace

int qvx_CUtilStr::Compare(const char *text) const noexcept {
  if (!text) text = "";
  return CompareBytes(GetStr(), GetLen(), text, static_cast<int>(std::strlen(text)));
}

int qvx_CUtilStr::Compare(const qvx_CUtilStr &other) const noexcept {
  if (m_rep == other.m_rep) return 0;
  return CompareBytes(GetStr(), GetLen(), other.GetStr(), other.GetLen());
}
