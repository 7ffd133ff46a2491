// qvx_CUtilSnkStrTable: the distinct field names of one document, each stored once as a
// string that every field of that name shares, numbered in the order they were first met.
// Internal to quorvex_util: the readers' stores keep their names in one.
//
// Each entry carries a mark (an int, 0 at first) that the readers use to find duplicate field
// names. A text whose slot would lie too far from where its hash points (which a good hash makes
// practically impossible, and which keeps a hostile document from making lookups slow) gets an
// entry of its own that no lookup finds: IsFindable answers false for it, such an entry never
// equals a findable one, and its mark is -1 (so that one load tells a reader both things).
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

  // The entry of the string of len bytes at text, added when it is new. Throws std::bad_alloc.
  int Intern(const char *text, int len);
  const qvx_CUtilStr &GetStr(int entry) const noexcept { return m_entries.GetData()[entry].str; }
  bool IsFindable(int entry) const noexcept { return m_entries.GetData()[entry].findable; }
  int GetCnt() const noexcept { return m_entries.GetCnt(); }

  int GetMark(int entry) const noexcept { return m_marks.data[entry]; }
  void SetMark(int entry, int mark) noexcept { m_marks.data[entry] = mark; }

  // Gives back the lookup slots and the marks once no more names come: the strings stay.
  void DropLookup() noexcept;

 private:
  struct Entry {
    qvx_CUtilStr str;
    std::uint32_t hash = 0;
    bool findable = false;
  };

  int Add(const char *text, int len, std::uint32_t hash, bool findable);
  void Grow();

  qvx_CUtilArray<Entry> m_entries;
  qvx_CUtilSnkList<int> m_marks;  // one per entry
  // Open addressing, at most half full: entry + 1, or 0 for a free slot.
  qvx_CUtilSnkList<std::int32_t> m_slots;
  std::uint64_t m_seed;
};
