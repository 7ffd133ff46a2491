// qvx_CCliGitIndex: the paths that a git work tree's index tracks, read from the file "index"
// in its repository (cli_git_dir.h) by the project's own reader: versions 2, 3 (extended
// flags) and 4 (each path given as a cut of the one before it), and a split index (the link
// extension: its entries laid over those of the shared index "sharedindex.<id>" beside it,
// with EWAH bitmaps of the shared entries deleted and replaced). Entries of every stage count;
// a submodule's (mode 160000) is kept as such.
//
// What the reader does not understand is never guessed at: a version it does not know, a
// sparse index (entries for whole folders), an extension that git marks as required and it
// does not know, a hash other than SHA-1, a file cut short or otherwise damaged (every length
// and offset is checked against the bytes), or a checksum that does not match. It answers why,
// and the walk goes by the ignore rules alone (cli_walk.h).
//
//   qvx_CCliGitIndexRead read = qvx_CliGitIndexOf(gitDir);
//   if (!read.index) ... warn at read.path: read.why ...
//   read.index->Lookup("assets/a.png", 12) == qvx_CCliGitIndex::Has::File
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

class qvx_CCliGitIndex {
 public:
  struct Entry {
    std::string path;  // from the work tree's top, '/' between steps
    bool submodule;
  };
  enum class Has { Nothing, File, Submodule, Folder };

  // What the index holds at path: a tracked file, a submodule, or a folder with tracked
  // entries below it; path is from the work tree's top.
  Has Lookup(const char *path, std::size_t len) const;
  bool IsEmpty() const { return m_entries.empty(); }
  // Sorted by path in byte order, each path once.
  const std::vector<Entry> &GetEntries() const { return m_entries; }
  void SetEntries(std::vector<Entry> entries);

 private:
  std::vector<Entry> m_entries;
};

// The bytes of the shared index that a split index names by its id (hex), or false when there
// is no such file.
using qvx_TCliSharedIndexSource = std::function<bool(const std::string &id, std::string &bytes)>;

// The index in bytes; false with why (a sentence without a final point) when the reader does
// not understand it.
bool qvx_CliParseGitIndex(const std::string &bytes, const qvx_TCliSharedIndexSource &shared, qvx_CCliGitIndex &index,
                          std::string &why);

struct qvx_CCliGitIndexRead {
  std::shared_ptr<const qvx_CCliGitIndex> index;  // null when it was not understood
  std::string path;                               // the index file's
  std::string why;
};

// The index of the repository whose folder is gitDir; one that is not there is empty. Read
// once, and again only when the file changed (its size, time or identity), for every walk in
// the process, on any thread.
qvx_CCliGitIndexRead qvx_CliGitIndexOf(const std::string &gitDir);
