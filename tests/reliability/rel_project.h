// The project that the reliability scenarios work on: the example editor configuration
// (examples/editor/qvx-ilk.snk) with its asset tree, and a temporary folder for new files.
// The assets are every file of the tree, in sorted order, and a path where no file is; the
// documents are those among them that read as snk trees (text or binary).
#pragma once

#include <string>
#include <vector>

#include "qvx_test_files.h"

namespace qvx_test {

class RelProject {
 public:
  RelProject();

  static std::string CfgPath();
  const std::vector<std::string> &AssetPaths() const { return m_assets; }
  const std::vector<std::string> &DocPaths() const { return m_docs; }
  const TempDir &Out() const { return m_out; }

 private:
  std::vector<std::string> m_assets;
  std::vector<std::string> m_docs;
  TempDir m_out;
};

}  // namespace qvx_test
