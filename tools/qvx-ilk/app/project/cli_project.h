// The project that qvx-ilk works on: finding its configuration, and the paths handed to the
// module, which are relative to the project root.
//
// qvx_CliFindConfig: the configuration given with --config, else the first qvx-ilk.snk in the
// working folder or a folder above it (as git finds its repository), else the file that the
// environment variable QVX_ILK_CONFIG names. Answers false when there is none, with failure
// saying where it looked.
//
// qvx_CCliProject::RelOf turns a path as the user typed it (relative to the working folder, or
// absolute) into the path from the root, with '/' between folders on every system, empty for
// the root itself; false when the path lies outside the root. It is the one place where a typed
// path becomes a file, for every command: the module is handed rel, and the program opens
// AbsOf(rel), so both read the same file. A ".." step goes where the system takes it: after a
// link, out of the folder the link leads to (the part before it is resolved; on Windows, whose
// paths drop a ".." with the step before it, in the text). A path without ".." keeps the names
// of its links. Symbolic links in the path's folders are looked through when the plain path lies
// outside, so that a root reached through a link still holds its files; the path's own last
// step is never followed.
#pragma once

#include <string>

constexpr const char *qvx_CliCfgFileName = "qvx-ilk.snk";
constexpr const char *qvx_CliCfgEnvVar = "QVX_ILK_CONFIG";

bool qvx_CliFindConfig(const std::string &given, std::string &found, std::string &failure);

class qvx_CCliProject {
 public:
  // root: absolute, with '/' between folders (qvx_CEditorSession::GetProjectRoot).
  explicit qvx_CCliProject(const std::string &root);

  const std::string &GetRoot() const { return m_root; }
  // The root with its links resolved: the one spelling of the root that the server confines
  // its paths to.
  const std::string &GetResolvedRoot() const { return m_canonRoot; }
  bool RelOf(const std::string &typed, std::string &rel) const;
  // rel, a path from the root, made absolute under the root's own path.
  std::string AbsOf(const std::string &rel) const;
  // Whether canon, an absolute path with its links resolved ('/' between folders), lies in the
  // root with its links resolved.
  bool HoldsResolved(const std::string &canon) const {
    std::string rel;
    return Under(canon, m_canonRoot, rel);
  }

 private:
  bool Under(const std::string &abs, const std::string &root, std::string &rel) const;

  std::string m_root;
  std::string m_canonRoot;  // the root with its links resolved
};

// A path as the user typed it, made absolute against the working folder, with '/' between
// folders and each ".." step taken where the system takes it: a ".." after a link leaves the
// folder the link leads to, not the link's own folder (on Windows, whose paths drop a ".." with
// the step before it, in the text). Only the part before a ".." is resolved, so the links of a
// path without one keep their own names.
std::string qvx_CliAbsTyped(const std::string &path);

// A report's location (a path as handed to the module, maybe with ":LINE:COLUMN") with that
// path replaced by the one the user wrote; other locations as they are.
std::string qvx_CliRelocated(const std::string &location, const std::string &rel, const std::string &shown);
