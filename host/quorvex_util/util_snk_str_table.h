// qvx_CUtilSnkStrTable: the strings of one document being read, each text stored once, so that
// a name or a value that comes back a thousand times costs one allocation and every copy shares
// it. Internal to quorvex_util; a table lives for one read.
//
// Each stored string has an entry number and a mark (an int, 0 at first) that the tree builder
// uses to find duplicate field names. A text whose slot lies too far from where its hash points
// (which a good hash makes practically impossible, and which keeps a hostile document from
// making lookups slow) is answered as a fresh string with entry -1; a stored string is always
// found, so a fresh string never equals a stored one.
#pragma once

#include <cstdint>

#include "quorvex_util/util_snk_list.h"
#include "quorvex_util/util_str.h"
#include "util/cont/util_array.h"

class qvx_CUtilSnkStrTable {
 public:
  qvx_CUtilSnkStrTable() noexcept;
  ~qvx_CUtilSnkStrTable();
  qvx_CUtilSnkStrTable(const qvx_CUtilSnkStrTable &) = delete;
  qvx_CUtilSnkStrTable &operator=(const qvx_CUtilSnkStrTable &) = delete;

  // The string of len bytes at text; *entry gets its entry, or -1 (always for the empty string).
  // Throws std::bad_alloc when memory runs out.
  qvx_CUtilStr Intern(const char *text, int len, int *entry);

  int GetMark(int entry) const noexcept { return m_marks.data[entry]; }
  void SetMark(int entry, int mark) noexcept { m_marks.data[entry] = mark; }

 private:
  struct Entry {
    qvx_CUtilStr str;
    std::uint32_t hash = 0;
  };

  void Grow();

  qvx_CUtilArray<Entry> m_entries;
  qvx_CUtilSnkList<int> m_marks;  // one per entry
  // Open addressing, at most half full: entry + 1, or 0 for a free slot.
  qvx_CUtilSnkList<std::int32_t> m_slots;
  std::uint64_t m_seed;
};
