// Fuzz target of qvx-ilk's git index reader (tools/qvx-ilk/app/walk/cli_git_index.h). The input is
// the length of an index (four bytes, little-endian), that index, then the shared index that a
// split index is laid over. Each is read as it is and again with its checksum made right, so
// that changes reach past the checksum into the entries and extensions. The reader answers or
// gives a reason; an index it answers holds each path once, sorted, none empty, and finds each
// of them. Anything else aborts.

#include <cstdint>
#include <cstdlib>
#include <string>

#include "walk/cli_git_index.h"
#include "walk/cli_sha1.h"

namespace {

std::string Sealed(std::string bytes) {
  if (bytes.size() < 20) return bytes;
  const std::array<std::uint8_t, 20> sum =
      qvx_CliSha1(reinterpret_cast<const std::uint8_t *>(bytes.data()), bytes.size() - 20);
  bytes.replace(bytes.size() - 20, 20, reinterpret_cast<const char *>(sum.data()), 20);
  return bytes;
}

void Check(const std::string &index, const std::string &shared) {
  qvx_CCliGitIndex read;
  std::string why;
  const bool ok = qvx_CliParseGitIndex(
      index,
      [&shared](const std::string &, std::string &bytes) {
        bytes = shared;
        return !shared.empty();
      },
      read, why);
  if (!ok) {
    if (why.empty()) std::abort();
    return;
  }
  const std::vector<qvx_CCliGitIndex::Entry> &entries = read.GetEntries();
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const std::string &path = entries[i].path;
    if (path.empty() || (i > 0 && !(entries[i - 1].path < path))) std::abort();
    const qvx_CCliGitIndex::Has has = read.Lookup(path.data(), path.size());
    if (has != (entries[i].submodule ? qvx_CCliGitIndex::Has::Submodule : qvx_CCliGitIndex::Has::File)) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  const std::string input(reinterpret_cast<const char *>(data), size);
  std::size_t len = 0;
  if (size >= 4) len = data[0] | (std::size_t(data[1]) << 8) | (std::size_t(data[2]) << 16) | (std::size_t(data[3]) << 24);
  const std::string rest = size >= 4 ? input.substr(4) : input;
  const std::string index = rest.substr(0, len), shared = len < rest.size() ? rest.substr(len) : std::string();
  Check(index, shared);
  Check(Sealed(index), Sealed(shared));
  return 0;
}
