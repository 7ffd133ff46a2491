// Files for tests: a temporary folder that is removed with everything in it when the object
// goes, the path of a fixture under tests/data, and whole-file helpers.
//
//   qvx_test::TempDir dir;
//   qvx_test::WriteFile(dir.Path("a.snk"), "desc = \"x\"\n");
#pragma once

#include <string>

namespace qvx_test {

// The names of the entries directly in folder, sorted, joined by spaces.
std::string ListNames(const std::string &folder);

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir &) = delete;
  TempDir &operator=(const TempDir &) = delete;

  const std::string &Path() const { return m_path; }
  // The path of name inside the folder ("/" separated; folders are not made).
  std::string Path(const std::string &name) const { return m_path + "/" + name; }
  // The names of the entries directly in the folder, as ListNames answers them.
  std::string ListNames() const { return qvx_test::ListNames(m_path); }

 private:
  std::string m_path;
};

// The path of a fixture: tests/data/<name> in the source tree.
std::string DataPath(const std::string &name);

bool WriteFile(const std::string &path, const std::string &bytes);
// The file's bytes; "<missing>" when it cannot be read.
std::string ReadFile(const std::string &path);
bool FileExists(const std::string &path);

}  // namespace qvx_test
