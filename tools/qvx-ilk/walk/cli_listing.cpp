/*
 * Lists one folder without descending, gives each entry its kind and notes whether git or ignore
 * files are among the entries. The result is sorted by name, since a directory iterator promises
 * no order. A failure while listing gives an empty result with the error, not a part of the
 * entries.
 */
#include "walk/cli_listing.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

qvx_CCliListing qvx_CliListFolder(const std::string &abs) {
  qvx_CCliListing listing;
  std::error_code error;
  fs::directory_iterator it(fs::u8path(abs), error);
  for (; !error && it != fs::directory_iterator(); it.increment(error)) {
    const fs::directory_entry &entry = *it;
    qvx_CCliListedEntry listed;
    listed.name = entry.path().filename().u8string();
    if (listed.name == ".git") listing.hasGit = true;
    if (listed.name == ".gitignore") listing.hasGitignore = true;
    if (listed.name == ".ignore") listing.hasIgnore = true;
    std::error_code typeError;
    // Asked before is_directory, which follows links and would take a link to a folder for a
    // folder.
    if (entry.is_symlink(typeError)) {
      const fs::file_status target = fs::status(entry.path(), typeError);
      if (typeError) {
        listed.kind = qvx_CCliListedEntry::BrokenLink;
        listed.brokenLink = typeError.message();
      } else if (fs::is_directory(target)) {
        // A link to a regular file sets no kind and keeps the default, as a plain file does.
        listed.kind = qvx_CCliListedEntry::LinkToFolder;
      } else if (!fs::is_regular_file(target)) {
        listed.kind = qvx_CCliListedEntry::Special;
      }
    } else if (entry.is_directory(typeError)) {
      listed.kind = qvx_CCliListedEntry::Folder;
    } else if (!entry.is_regular_file(typeError)) {
      listed.kind = qvx_CCliListedEntry::Special;
    }
    listing.entries.push_back(std::move(listed));
  }
  if (error) {
    // Drops the entries and flags gathered before the error.
    listing = qvx_CCliListing();
    listing.failed = true;
    listing.error = error.message();
    return listing;
  }
  std::sort(listing.entries.begin(), listing.entries.end(),
            [](const qvx_CCliListedEntry &a, const qvx_CCliListedEntry &b) { return a.name < b.name; });
  return listing;
}
