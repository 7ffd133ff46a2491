// Where a git work tree keeps its repository: the folder ".git" at its top, or, in a second
// work tree of a repository (`git worktree add`) and a submodule, the folder that a file
// ".git" names ("gitdir: PATH", relative to the work tree's top). A second work tree has its
// own index there but shares the first one's configuration and info/exclude, in the folder
// that its file "commondir" names.
//
//   qvx_CCliGitDir dir;
//   if (qvx_CliGitDirOf("/projects/demo", dir)) ... dir.gitDir + "/index" ...
#pragma once

#include <string>

struct qvx_CCliGitDir {
  std::string gitDir;     // the index
  std::string commonDir;  // config, info/exclude: gitDir but in a second work tree
};

// top: a folder that holds ".git". False when .git is neither a folder nor such a file.
bool qvx_CliGitDirOf(const std::string &top, qvx_CCliGitDir &dir);

// The index file of the work tree that the folder at abs lies in (the nearest folder with
// ".git", abs itself or above it), or empty outside one.
std::string qvx_CliGitIndexFileFor(const std::string &abs);
