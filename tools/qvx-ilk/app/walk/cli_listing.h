// A folder's entries as the walk takes them from the file system: each entry's name and what it
// is (a link is followed to see what it leads to), sorted by name in byte order, and whether the
// folder holds .git, .gitignore and .ignore. Which entries the walk keeps (hidden ones, ignored
// ones, links to folders) is the walk's to decide. Safe on any thread.
//
//   qvx_CCliListing listing = qvx_CliListFolder("/projects/demo/assets");
//   if (listing.failed) ... listing.error ...
#pragma once

#include <string>
#include <vector>

struct qvx_CCliListedEntry {
  enum Kind {
    File,          // a regular file, or a link to one
    Folder,        // a folder (not a link)
    LinkToFolder,  // a link that leads to a folder
    BrokenLink,    // a link that leads nowhere: brokenLink says why
    Special,       // a device, a socket, a pipe, or a link to one
  };
  std::string name;
  Kind kind = File;
  std::string brokenLink;
  bool link = false;  // a symbolic link (kind says to what)
};

struct qvx_CCliListing {
  bool failed = false;
  std::string error;    // why the folder could not be listed
  bool denied = false;  // failed for lack of permission
  std::vector<qvx_CCliListedEntry> entries;
  bool hasGit = false;
  bool hasGitignore = false;
  bool hasIgnore = false;
};

// abs: an absolute folder path, '/' separated.
qvx_CCliListing qvx_CliListFolder(const std::string &abs);
