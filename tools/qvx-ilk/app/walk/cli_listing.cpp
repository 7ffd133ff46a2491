#include "walk/cli_listing.h"

#include <algorithm>
#include <system_error>

#if defined(_WIN32)
#  include <filesystem>
#else
#  include <dirent.h>
#  include <sys/stat.h>

#  include <cerrno>
#endif

namespace {

void Note(qvx_CCliListing &listing, const std::string &name) {
  if (name == ".git") listing.hasGit = true;
  if (name == ".gitignore") listing.hasGitignore = true;
  if (name == ".ignore") listing.hasIgnore = true;
}

#if defined(_WIN32)

namespace fs = std::filesystem;

bool List(const std::string &abs, qvx_CCliListing &listing) {
  std::error_code error;
  fs::directory_iterator it(fs::u8path(abs), error);
  for (; !error && it != fs::directory_iterator(); it.increment(error)) {
    const fs::directory_entry &entry = *it;
    qvx_CCliListedEntry listed;
    listed.name = entry.path().filename().u8string();
    Note(listing, listed.name);
    std::error_code typeError;
    if (entry.is_symlink(typeError)) {
      listed.link = true;
      const fs::file_status target = fs::status(entry.path(), typeError);
      if (typeError) {
        listed.kind = qvx_CCliListedEntry::BrokenLink;
        listed.brokenLink = typeError.message();
      } else if (fs::is_directory(target)) {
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
  if (!error) return true;
  listing.error = error.message();
  listing.denied = error == std::errc::permission_denied;
  return false;
}

#else

// The system's reason for err, in the words the standard library gives it.
std::string Reason(int err) { return std::error_code(err, std::generic_category()).message(); }

// What path, a link, leads to: the kind of its target, or why it leads nowhere.
void ClassifyLink(const std::string &path, qvx_CCliListedEntry &listed) {
  listed.link = true;
  struct stat target;
  if (stat(path.c_str(), &target) != 0) {
    listed.kind = qvx_CCliListedEntry::BrokenLink;
    listed.brokenLink = Reason(errno);
  } else if (S_ISDIR(target.st_mode)) {
    listed.kind = qvx_CCliListedEntry::LinkToFolder;
  } else if (!S_ISREG(target.st_mode)) {
    listed.kind = qvx_CCliListedEntry::Special;
  }
}

// The entry's kind from its mode (lstat's, not following a link).
void ClassifyMode(mode_t mode, const std::string &path, qvx_CCliListedEntry &listed) {
  if (S_ISLNK(mode))
    ClassifyLink(path, listed);
  else if (S_ISDIR(mode))
    listed.kind = qvx_CCliListedEntry::Folder;
  else if (!S_ISREG(mode))
    listed.kind = qvx_CCliListedEntry::Special;
}

// POSIX calls, and the kind the folder already tells (d_type), so that a plain file or folder
// costs no call of its own: the walk's listing is most of its time, and the standard library's
// iterator spends thousands of instructions on each entry.
bool List(const std::string &abs, qvx_CCliListing &listing) {
  DIR *dir = opendir(abs.c_str());
  if (!dir) {
    const int err = errno;
    listing.error = Reason(err);
    listing.denied = err == EACCES || err == EPERM;
    return false;
  }
  std::string path = abs;
  if (path.empty() || path.back() != '/') path += '/';
  const std::size_t nameAt = path.size();
  for (;;) {
    errno = 0;
    const dirent *entry = readdir(dir);
    if (!entry) break;
    const char *name = entry->d_name;
    if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'))) continue;
    qvx_CCliListedEntry listed;
    listed.name = name;
    Note(listing, listed.name);
    switch (entry->d_type) {
      case DT_REG:
        break;
      case DT_DIR:
        listed.kind = qvx_CCliListedEntry::Folder;
        break;
      case DT_LNK:
        path.replace(nameAt, std::string::npos, listed.name);
        ClassifyLink(path, listed);
        break;
      case DT_UNKNOWN: {
        // File systems that do not tell: asked one by one.
        path.replace(nameAt, std::string::npos, listed.name);
        struct stat info;
        if (lstat(path.c_str(), &info) == 0) ClassifyMode(info.st_mode, path, listed);
        break;
      }
      default:
        listed.kind = qvx_CCliListedEntry::Special;
        break;
    }
    listing.entries.push_back(std::move(listed));
  }
  const int err = errno;
  closedir(dir);
  if (err == 0) return true;
  listing.entries.clear();
  listing.error = Reason(err);
  return false;
}

#endif

}  // namespace

qvx_CCliListing qvx_CliListFolder(const std::string &abs) {
  qvx_CCliListing listing;
  if (!List(abs, listing)) {
    const std::string error = listing.error;
    const bool denied = listing.denied;
    listing = qvx_CCliListing();
    listing.failed = true;
    listing.error = error;
    listing.denied = denied;
    return listing;
  }
  std::sort(listing.entries.begin(), listing.entries.end(),
            [](const qvx_CCliListedEntry &a, const qvx_CCliListedEntry &b) { return a.name < b.name; });
  return listing;
}
