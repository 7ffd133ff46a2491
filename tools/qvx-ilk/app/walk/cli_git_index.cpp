/*
 * Reads a git index into a sorted list of paths and keeps the result for the whole process. A
 * request compares the file's stamp with the remembered one and parses only when they differ.
 * Parsing checks the header and checksum, then walks the entries and the extensions; for a split
 * index the shared index goes through the same parser and the two are merged, with bitmaps telling
 * which shared entries are deleted or replaced. The merged list is sorted at the end, and lookups
 * rely on that order for their binary searches.
 */
#include "cli_git_index.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <system_error>

#include "walk/cli_sha1.h"

#if !defined(_WIN32)
#  include <sys/stat.h>
#endif

namespace {

namespace fs = std::filesystem;

const std::size_t kHashLen = 20;

// The bytes, read forwards; every read checks that the bytes are there.
class Cursor {
 public:
  // Holds a reference, so bytes must outlive the cursor. begin must not be past end, or Left()
  // would wrap round to a huge number.
  Cursor(const std::string &bytes, std::size_t begin, std::size_t end) : m_bytes(bytes), m_at(begin), m_end(end) {}

  std::size_t At() const { return m_at; }
  std::size_t Left() const { return m_end - m_at; }
  bool Skip(std::size_t n) {
    // Comparing with what is left, instead of adding n to the position, cannot overflow however
    // large a length the file gives.
    if (Left() < n) return false;
    m_at += n;
    return true;
  }
  bool U16(std::uint32_t &value) { return Big(2, value); }
  bool U32(std::uint32_t &value) { return Big(4, value); }
  bool U64(std::uint64_t &value) {
    std::uint32_t high = 0, low = 0;
    if (!U32(high) || !U32(low)) return false;
    value = (std::uint64_t(high) << 32) | low;
    return true;
  }
  bool Take(std::size_t n, std::string &out) {
    if (Left() < n) return false;
    out.assign(m_bytes, m_at, n);
    m_at += n;
    return true;
  }
  // Up to a zero byte, which is passed.
  bool TakeUntilNul(std::string &out) {
    const void *nul = std::memchr(m_bytes.data() + m_at, 0, Left());
    if (!nul) return false;
    const std::size_t len = static_cast<std::size_t>(static_cast<const char *>(nul) - (m_bytes.data() + m_at));
    out.assign(m_bytes, m_at, len);
    m_at += len + 1;
    return true;
  }
  // git's variable-length number: seven bits a byte, each continuation adding one.
  bool Varint(std::uint64_t &value) {
    if (!Left()) return false;
    std::uint8_t c = Byte();
    value = c & 127;
    while (c & 128) {
      // Up to this limit value + 1 still fits after the shift by seven; a longer number is refused
      // instead of wrapping.
      if (!Left() || value > (UINT64_MAX >> 8)) return false;
      c = Byte();
      // The bytes 0x80 0x00 give ((0 + 1) << 7) | 0 = 128. Without the added one they would be a
      // second way to write 0.
      value = ((value + 1) << 7) | (c & 127);
    }
    return true;
  }

 private:
  std::uint8_t Byte() { return static_cast<std::uint8_t>(m_bytes[m_at++]); }
  bool Big(int n, std::uint32_t &value) {
    if (Left() < static_cast<std::size_t>(n)) return false;
    value = 0;
    for (int i = 0; i < n; ++i) value = (value << 8) | Byte();
    return true;
  }

  const std::string &m_bytes;
  std::size_t m_at, m_end;
};

std::string Hex(const std::string &bytes) {
  static const char digits[] = "0123456789abcdef";
  std::string hex;
  for (unsigned char c : bytes) {
    hex += digits[c >> 4];
    hex += digits[c & 15];
  }
  return hex;
}

bool AllZero(const std::string &bytes, std::size_t from, std::size_t len) {
  for (std::size_t i = from; i < from + len; ++i)
    if (bytes[i] != 0) return false;
  return true;
}

// An EWAH bitmap's set bits, each below limit, in order into bits.
bool ReadEwah(Cursor &cursor, std::size_t limit, std::vector<std::size_t> &bits, std::string &why) {
  std::uint32_t bitSize = 0, wordCnt = 0, lastRunWord = 0;
  // The word count is checked against the bytes left before the vector is sized by it, so a
  // damaged count cannot ask for a huge allocation. It also means that the reads in the loop below
  // cannot fail.
  if (!cursor.U32(bitSize) || !cursor.U32(wordCnt) || cursor.Left() / 8 < wordCnt) {
    why = "its split-index bitmap is cut short";
    return false;
  }
  std::vector<std::uint64_t> words(wordCnt);
  for (std::uint64_t &word : words) cursor.U64(word);
  if (!cursor.U32(lastRunWord) || (wordCnt > 0 && lastRunWord >= wordCnt)) {
    why = "its split-index bitmap is cut short";
    return false;
  }
  const auto add = [&](std::uint64_t pos) {
    if (pos >= limit) return false;
    bits.push_back(static_cast<std::size_t>(pos));
    return true;
  };
  std::uint64_t pos = 0;
  for (std::size_t at = 0; at < words.size();) {
    const std::uint64_t marker = words[at++];
    // Bit 0 of a marker is the value of the run's bits, the next 32 bits are the run's length in
    // words, and the top 31 the number of literal words that follow. A marker with bit 0 set, run
    // 2 and one literal sets positions 0 to 127 and then takes 128 to 191 from the next word.
    const std::uint64_t run = (marker >> 1) & 0xFFFFFFFFu;
    const std::uint64_t literals = marker >> 33;
    if (marker & 1) {
      // A run of set bits: each must name an entry, so a long run is damage, not work.
      if (run * 64 > limit - std::min<std::uint64_t>(pos, limit)) {
        why = "its split-index bitmap names entries that the shared index does not have";
        return false;
      }
      for (std::uint64_t k = 0; k < run * 64; ++k) add(pos++);
    } else {
      // Clear bits name no entry, so they may pass the limit without harm; only a set bit is held
      // to it.
      pos += run * 64;
    }
    if (literals > words.size() - at) {
      why = "its split-index bitmap is cut short";
      return false;
    }
    for (std::uint64_t k = 0; k < literals; ++k, ++at)
      for (int c = 0; c < 64; ++c, ++pos)
        if (((words[at] >> c) & 1) && !add(pos)) {
          why = "its split-index bitmap names entries that the shared index does not have";
          return false;
        }
  }
  return true;
}

// The bitmap offsets count from the start of the bytes that were parsed, so the merge must be
// given those same bytes.
struct Parsed {
  std::vector<qvx_CCliGitIndex::Entry> entries;
  bool linked = false;
  std::string baseId;  // hex; empty: no shared index
  // Where the link extension's bitmaps lie (none when equal), read once the shared index's
  // size is known.
  std::size_t bitmapsFrom = 0, bitmapsTo = 0;
};

bool Parse(const std::string &bytes, bool shared, Parsed &out, std::string &why) {
  if (bytes.size() < 12 + kHashLen || bytes.compare(0, 4, "DIRC") != 0) {
    why = bytes.size() < 12 + kHashLen ? "it is cut short" : "it does not start as an index does";
    return false;
  }
  const std::size_t end = bytes.size() - kHashLen;
  // A checksum of twenty zero bytes is taken as not computed, as git writes it with
  // index.skipHash, and the comparison is left out.
  if (!AllZero(bytes, end, kHashLen)) {
    const std::array<std::uint8_t, 20> sum = qvx_CliSha1(reinterpret_cast<const std::uint8_t *>(bytes.data()), end);
    if (std::memcmp(sum.data(), bytes.data() + end, kHashLen) != 0) {
      why = "its checksum does not match its content (damaged, cut short, or of a repository that does not use "
            "SHA-1)";
      return false;
    }
  }
  // Starts after the signature and stops before the checksum, so no entry or extension can reach
  // into it. The size check above guarantees the eight bytes of version and count, whose results
  // are therefore not tested.
  Cursor cursor(bytes, 4, end);
  std::uint32_t version = 0, cnt = 0;
  cursor.U32(version);
  cursor.U32(cnt);
  if (version < 2 || version > 4) {
    why = "it is of version " + std::to_string(version) + ", which this reader does not know";
    return false;
  }
  // The count comes from the file, so the reservation is capped by the bytes that are really
  // there.
  out.entries.reserve(std::min<std::size_t>(cnt, cursor.Left() / 40));
  std::string name, suffix;
  for (std::uint32_t i = 0; i < cnt; ++i) {
    const std::size_t start = cursor.At();
    std::uint32_t mode = 0, flags = 0, extended = 0;
    // The fixed part of an entry is 24 + 4 + 32 + 2 = 62 bytes, of which only the mode and the
    // flags are kept.
    if (!cursor.Skip(24) || !cursor.U32(mode) || !cursor.Skip(12 + kHashLen) || !cursor.U16(flags)) {
      why = "it is cut short";
      return false;
    }
    // This flag announces two more bytes before the path. Their content is not used, but they must
    // be passed for the path to start in the right place.
    if (flags & 0x4000) {
      if (version < 3) {
        why = "an entry of a version 2 index has extended flags";
        return false;
      }
      if (!cursor.U16(extended)) {
        why = "it is cut short";
        return false;
      }
    }
    // The length field has twelve bits; its largest value, 4095, stands for that length or more,
    // and the path then runs to its zero byte.
    const std::size_t nameLen = flags & 0x0FFF;
    if (version == 4) {
      std::uint64_t strip = 0;
      if (!cursor.Varint(strip) || strip > name.size() || !cursor.TakeUntilNul(suffix)) {
        why = "the path of entry " + std::to_string(i + 1) + " is damaged";
        return false;
      }
      // name still holds the path of the entry before: "src/a.c" with 3 bytes cut and the suffix
      // "b.c" becomes "src/b.c". Entries of this version have no padding.
      name.erase(name.size() - static_cast<std::size_t>(strip));
      name += suffix;
    } else {
      const bool ok = nameLen == 0x0FFF ? cursor.TakeUntilNul(name) : cursor.Take(nameLen, name);
      // Zero bytes pad the entry to a multiple of eight, at least one.
      const std::size_t used = cursor.At() - start - (nameLen == 0x0FFF ? 1 : 0);
      // With a 7-byte path used is 62 + 7 = 69 and padded 72, three zero bytes; a used of 72 gives
      // 80, because at least one must follow. A path read up to its zero byte has already passed
      // one of them, so the skip below counts from the cursor and not from used.
      const std::size_t padded = (used + 8) & ~std::size_t(7);
      if (!ok || !cursor.Skip(padded - (cursor.At() - start)) ||
          name.find('\0') != std::string::npos || bytes[cursor.At() - 1] != 0) {
        why = "entry " + std::to_string(i + 1) + " is cut short or damaged";
        return false;
      }
    }
    if ((mode & 0170000) == 0040000) {
      why = "it is a sparse index (it holds whole folders), which this reader does not know";
      return false;
    }
    // An empty path is let through here, since a split index writes its replacements that way; the
    // callers refuse it where a path is needed.
    out.entries.push_back(qvx_CCliGitIndex::Entry{name, (mode & 0170000) == 0160000});
  }
  // Extensions: a signature, a length, the data; one in lower case must be understood.
  while (cursor.Left() > 0) {
    std::string signature;
    std::uint32_t len = 0;
    if (!cursor.Take(4, signature) || !cursor.U32(len) || cursor.Left() < len) {
      why = "an extension is cut short";
      return false;
    }
    // A cursor of its own keeps the reading of an extension inside its data, while the main one
    // moves on to the next signature whatever is read.
    Cursor data(bytes, cursor.At(), cursor.At() + len);
    cursor.Skip(len);
    // In a shared index the same signature falls through to the refusal below, so a shared index
    // cannot name another one and the merge goes one level deep.
    if (signature == "link" && !shared) {
      std::string id;
      if (!data.Take(kHashLen, id)) {
        why = "its link extension is cut short";
        return false;
      }
      out.linked = true;
      // A zero id means that there is no shared index: linked is set but baseId stays empty, and
      // the merge takes the entries as they are.
      if (!AllZero(id, 0, kHashLen)) out.baseId = Hex(id);
      out.bitmapsFrom = data.At();
      out.bitmapsTo = data.At() + data.Left();
      continue;
    }
    if (signature[0] >= 'A' && signature[0] <= 'Z') continue;
    why = signature == "sdir" ? "it is a sparse index, which this reader does not know"
                              : "it holds the extension \"" + signature + "\", which this reader does not know";
    return false;
  }
  return true;
}

// The split index's entries laid over the shared index's.
bool Merge(const std::string &bytes, Parsed &split, const qvx_TCliSharedIndexSource &source,
           std::vector<qvx_CCliGitIndex::Entry> &entries, std::string &why) {
  const std::string &id = split.baseId;
  if (id.empty()) {
    entries = std::move(split.entries);
    return true;
  }
  std::string sharedBytes;
  if (!source || !source(id, sharedBytes)) {
    why = "it is a split index whose shared index sharedindex." + id + " is not there";
    return false;
  }
  Parsed base;
  std::string baseWhy;
  if (!Parse(sharedBytes, true, base, baseWhy)) {
    why = "its shared index sharedindex." + id + " cannot be read: " + baseWhy;
    return false;
  }
  // A replaced entry gets its path from the shared index, so one without a path there could not be
  // named.
  for (const qvx_CCliGitIndex::Entry &entry : base.entries)
    if (entry.path.empty()) {
      why = "its shared index sharedindex." + id + " has an entry without a path";
      return false;
    }
  std::vector<std::size_t> deleted, replaced;
  if (split.bitmapsTo > split.bitmapsFrom) {
    Cursor bitmaps(bytes, split.bitmapsFrom, split.bitmapsTo);
    // The order is fixed by the format: the deleted entries' bitmap comes first, and the second
    // starts where it ends.
    if (!ReadEwah(bitmaps, base.entries.size(), deleted, why) || !ReadEwah(bitmaps, base.entries.size(), replaced, why))
      return false;
  }
  // Each replaced position uses up one of the split index's first entries; this keeps the indexing
  // below in range.
  if (replaced.size() > split.entries.size()) {
    why = "its link extension replaces more entries than it holds";
    return false;
  }
  std::vector<bool> gone(base.entries.size(), false);
  // Replacements pair up in order: with positions 2 and 5, split entry 0 goes to shared entry 2
  // and split entry 1 to shared entry 5. The path stays the shared one; the entries after those
  // are additions.
  for (std::size_t i = 0; i < replaced.size(); ++i) base.entries[replaced[i]].submodule = split.entries[i].submodule;
  // Deleted entries are marked and not erased at once, because erasing would shift the positions
  // that the bitmap names.
  for (std::size_t pos : deleted) gone[pos] = true;
  for (std::size_t i = 0; i < base.entries.size(); ++i)
    if (!gone[i]) entries.push_back(std::move(base.entries[i]));
  for (std::size_t i = replaced.size(); i < split.entries.size(); ++i) {
    if (split.entries[i].path.empty()) {
      why = "entry " + std::to_string(i + 1) + " has no path";
      return false;
    }
    entries.push_back(std::move(split.entries[i]));
  }
  return true;
}

// A failed reading is remembered too, with its reason, until the stamp changes.
struct Known {
  std::string stamp;
  qvx_CCliGitIndexRead read;
};

// Guards g_known, and is held while an index is read and parsed, so walks that ask at the same
// time wait and then share one result.
std::mutex g_mutex;
std::map<std::string, Known> g_known;

// What tells one version of the file from the next, or empty when it is not there.
std::string StampOf(const std::string &path) {
#if defined(_WIN32)
  std::error_code error;
  const auto size = fs::file_size(fs::u8path(path), error);
  if (error) return std::string();
  const auto time = fs::last_write_time(fs::u8path(path), error);
  return std::to_string(size) + "/" + std::to_string(time.time_since_epoch().count());
#else
  struct stat info;
  if (stat(path.c_str(), &info) != 0) return std::string();
  return std::to_string(info.st_size) + "/" + std::to_string(info.st_mtim.tv_sec) + "." +
         std::to_string(info.st_mtim.tv_nsec) + "/" + std::to_string(info.st_ino) + "/" + std::to_string(info.st_dev);
#endif
}

bool ReadAll(const std::string &path, std::string &bytes) {
  std::ifstream stream(fs::u8path(path), std::ios::binary);
  if (!stream) return false;
  bytes.assign(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>());
  return !stream.bad();
}

}  // namespace

void qvx_CCliGitIndex::SetEntries(std::vector<Entry> entries) {
  // Byte order is what Lookup's searches need, and a merge leaves the added entries at the end,
  // out of order. Sorting also brings equal paths together, which the removal of duplicates
  // depends on.
  std::sort(entries.begin(), entries.end(), [](const Entry &a, const Entry &b) { return a.path < b.path; });
  // Stages of one conflicted path are one path.
  entries.erase(std::unique(entries.begin(), entries.end(),
                            [](const Entry &a, const Entry &b) { return a.path == b.path; }),
                entries.end());
  m_entries = std::move(entries);
}

// path must come without a slash at its end: "assets/" would be searched for as "assets//" and not
// be seen as a folder.
qvx_CCliGitIndex::Has qvx_CCliGitIndex::Lookup(const char *path, std::size_t len) const {
  const std::string key(path, len);
  const auto less = [](const Entry &entry, const std::string &text) { return entry.path < text; };
  auto it = std::lower_bound(m_entries.begin(), m_entries.end(), key, less);
  if (it != m_entries.end() && it->path == key) return it->submodule ? Has::Submodule : Has::File;
  // What lies below sorts from key + "/" on, perhaps after names such as "key.txt".
  const std::string below = key + "/";
  // With "a.txt" and "a/b" in the index, the search for "a" stops at "a.txt", since '.' sorts
  // before '/'; the search for "a/" goes on from there to "a/b".
  it = std::lower_bound(it, m_entries.end(), below, less);
  if (it != m_entries.end() && it->path.compare(0, below.size(), below) == 0) return Has::Folder;
  return Has::Nothing;
}

// index is set only at the very end, so it keeps its earlier content when false is returned.
bool qvx_CliParseGitIndex(const std::string &bytes, const qvx_TCliSharedIndexSource &shared, qvx_CCliGitIndex &index,
                          std::string &why) {
  Parsed parsed;
  if (!Parse(bytes, false, parsed, why)) return false;
  std::vector<qvx_CCliGitIndex::Entry> entries;
  if (!parsed.linked)
    entries = std::move(parsed.entries);
  else if (!Merge(bytes, parsed, shared, entries, why))
    return false;
  // Only a split index's replacements are written without their paths, which the shared index has.
  for (const qvx_CCliGitIndex::Entry &entry : entries)
    if (entry.path.empty()) {
      why = "an entry has no path";
      return false;
    }
  index.SetEntries(std::move(entries));
  return true;
}

qvx_CCliGitIndexRead qvx_CliGitIndexOf(const std::string &gitDir) {
  const std::string path = gitDir + "/index";
  // Taken before the file is read: if the file changes in between, the remembered stamp is the
  // older one, and the next call reads again.
  const std::string stamp = StampOf(path);
  std::lock_guard<std::mutex> lock(g_mutex);
  const auto found = g_known.find(gitDir);
  if (found != g_known.end() && found->second.stamp == stamp) return found->second.read;
  Known &known = g_known[gitDir];
  known.stamp = stamp;
  // Clears the earlier result, so that a failure below cannot hand out the old index with a new
  // reason. Callers that still hold the old one keep it alive through their shared pointer.
  known.read = qvx_CCliGitIndexRead();
  known.read.path = path;
  if (stamp.empty()) {
    // No index yet: nothing is tracked.
    known.read.index = std::make_shared<qvx_CCliGitIndex>();
    return known.read;
  }
  std::string bytes;
  if (!ReadAll(path, bytes)) {
    known.read.why = "it cannot be read";
    return known.read;
  }
  const std::shared_ptr<qvx_CCliGitIndex> index = std::make_shared<qvx_CCliGitIndex>();
  const auto shared = [&gitDir](const std::string &id, std::string &sharedBytes) {
    return ReadAll(gitDir + "/sharedindex." + id, sharedBytes);
  };
  // The pointer stays null on failure, which is how callers tell an index that was not understood
  // from an empty one.
  if (qvx_CliParseGitIndex(bytes, shared, *index, known.read.why))
    known.read.index = index;
  return known.read;
}
