// Where the user's own excludes file is for a git work tree, as git looks for it: the last
// core.excludesFile among the system's configuration (/etc/gitconfig; none with
// GIT_CONFIG_NOSYSTEM, another file with GIT_CONFIG_SYSTEM), the user's
// ($XDG_CONFIG_HOME/git/config, by default ~/.config/git/config, then ~/.gitconfig; one file
// with GIT_CONFIG_GLOBAL) and the repository's (config in its common folder), each with the
// files its [include] sections name (relative to the including file, '~' allowed, at most ten
// deep). Without one, $XDG_CONFIG_HOME/git/ignore, by default ~/.config/git/ignore. A leading
// '~/' or '~user/' is the home folder; a relative path is from the work tree's top, where git
// runs. [includeIf] sections are not followed: what they would set is not seen.
//
// A configuration file that does not parse counts up to its faulty line and is named in bad,
// with that line, as git would refuse it.
#pragma once

#include <string>
#include <vector>

#include "walk/cli_git_dir.h"

struct qvx_CCliGitConfigFault {
  std::string path;
  int line = 0;
};

// Empty when there is no home folder to find the file in.
std::string qvx_CliGitExcludesFile(const qvx_CCliGitDir &dir, const std::string &top,
                                   std::vector<qvx_CCliGitConfigFault> &bad);

// path with a leading "~" or "~user" made the home folder; empty when there is none.
std::string qvx_CliGitExpandHome(const std::string &path);
