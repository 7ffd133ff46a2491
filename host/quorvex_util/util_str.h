// qvx_CUtilStr: the host's counted, immutable string. Copies share one text block and only
// change its count; no character is copied after construction. The empty string holds no block
// at all, so default construction never allocates and GetStr() then answers "".
// The text is always zero-terminated; its length is counted, so it may be compared without
// scanning.
//
// qvx_CUtilCoStr: a constant string view (pointer and length) over text that outlives it, used
// for keys; it never allocates.
//
//   qvx_CUtilStr a("mesh"), b = a;  // b shares a's text
//   a.Compare("mesh") == 0;
#pragma once

#include <cstring>

#include "quorvex_util/util_api.h"

class QVX_UTIL_API qvx_CUtilStr {
 public:
  qvx_CUtilStr() noexcept : m_rep(nullptr) {}
  // A null text gives the empty string. Throws std::bad_alloc when the text cannot be stored.
  qvx_CUtilStr(const char *text);
  qvx_CUtilStr(const char *text, int len);
  qvx_CUtilStr(const qvx_CUtilStr &other) noexcept : m_rep(other.m_rep) {
    if (m_rep) ++m_rep->refCnt;
  }
  qvx_CUtilStr(qvx_CUtilStr &&other) noexcept : m_rep(other.m_rep) { other.m_rep = nullptr; }
  ~qvx_CUtilStr() { ReleaseRep(m_rep); }

  qvx_CUtilStr &operator=(const qvx_CUtilStr &other) noexcept;
  qvx_CUtilStr &operator=(qvx_CUtilStr &&other) noexcept;
  qvx_CUtilStr &operator=(const char *text);

  // A string of len characters whose text the caller fills through *text before anyone reads
  // it; the terminator is already in place.
  static qvx_CUtilStr MakeUninit(int len, char **text);

  const char *GetStr() const noexcept { return m_rep ? m_rep->text : ""; }
  int GetLen() const noexcept { return m_rep ? m_rep->len : 0; }
  bool IsEmpty() const noexcept { return m_rep == nullptr; }

  // Byte-wise order, like strcmp: negative, 0 when equal, positive.
  int Compare(const char *text) const noexcept;
  int Compare(const qvx_CUtilStr &other) const noexcept;
  bool operator==(const qvx_CUtilStr &other) const noexcept { return Compare(other) == 0; }
  bool operator!=(const qvx_CUtilStr &other) const noexcept { return Compare(other) != 0; }
  bool operator==(const char *text) const noexcept { return Compare(text) == 0; }
  bool operator!=(const char *text) const noexcept { return Compare(text) != 0; }
  bool operator<(const qvx_CUtilStr &other) const noexcept { return Compare(other) < 0; }

  // Whether both strings hold the very same text block (copies do).
  bool SharesTextWith(const qvx_CUtilStr &other) const noexcept { return m_rep == other.m_rep; }

 private:
  struct Rep {
    int refCnt;
    int len;
    char text[1];
  };
  static Rep *NewRep(int len);
  static void ReleaseRep(Rep *rep) noexcept {
    if (rep && --rep->refCnt == 0) FreeRep(rep);
  }
  static void FreeRep(Rep *rep) noexcept;

  Rep *m_rep;
};

class qvx_CUtilCoStr {
 public:
  qvx_CUtilCoStr(const char *text) noexcept
      : m_text(text ? text : ""), m_len(static_cast<int>(std::strlen(m_text))) {}
  qvx_CUtilCoStr(const char *text, int len) noexcept : m_text(text), m_len(len) {}
  qvx_CUtilCoStr(const qvx_CUtilStr &str) noexcept : m_text(str.GetStr()), m_len(str.GetLen()) {}

  const char *GetStr() const noexcept { return m_text; }
  int GetLen() const noexcept { return m_len; }
  bool Equals(const char *text, int len) const noexcept {
    return len == m_len && std::memcmp(text, m_text, static_cast<std::size_t>(len)) == 0;
  }

 private:
  const char *m_text;
  int m_len;
};
