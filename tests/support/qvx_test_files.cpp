/*
 * Gives tests a scratch folder of their own and small helpers on whole files. Paths are kept as
 * UTF-8 strings and pass through u8path on their way to the file system, so that names beyond
 * ASCII work on every platform.
 */
#include "qvx_test_files.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <vector>

namespace qvx_test {

namespace fs = std::filesystem;

TempDir::TempDir() {
  static std::atomic<unsigned> s_serial{0};
  std::random_device random;
  const fs::path base = fs::temp_directory_path();
  for (;;) {
    const fs::path candidate =
        base / ("qvx_test_" + std::to_string(random()) + "_" + std::to_string(s_serial++));
    std::error_code error;
    // Answers false for a folder that is already there, so a name that another program took is
    // passed over and never shared.
    if (fs::create_directory(candidate, error)) {
      m_path = candidate.generic_u8string();
      return;
    }
  }
}

TempDir::~TempDir() {
  std::error_code error;
  // Puts back the owner's rights that a test may have taken from the folder, without which its
  // entries could not be removed. The error codes keep the destructor from throwing.
  fs::permissions(fs::u8path(m_path), fs::perms::owner_all, fs::perm_options::add, error);
  fs::remove_all(fs::u8path(m_path), error);
}

std::string ListNames(const std::string &folder) {
  std::vector<std::string> names;
  // The iterator's order is unspecified, hence the sort below.
  for (const auto &entry : fs::directory_iterator(fs::u8path(folder)))
    names.push_back(entry.path().filename().generic_u8string());
  std::sort(names.begin(), names.end());
  std::string list;
  for (const std::string &name : names) list += (list.empty() ? "" : " ") + name;
  return list;
}

std::string DataPath(const std::string &name) { return std::string(QVX_TEST_DATA_DIR) + "/" + name; }

bool WriteFile(const std::string &path, const std::string &bytes) {
  // Binary mode keeps "\n" one byte on Windows too.
  std::ofstream file(fs::u8path(path), std::ios::binary | std::ios::trunc);
  file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(file);
}

std::string ReadFile(const std::string &path) {
  std::ifstream file(fs::u8path(path), std::ios::binary);
  if (!file) return "<missing>";
  return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

bool FileExists(const std::string &path) {
  std::error_code error;
  // A failing query answers false and does not throw. Links are followed, so one that leads
  // nowhere does not exist here.
  return fs::exists(fs::u8path(path), error);
}

}  // namespace qvx_test
