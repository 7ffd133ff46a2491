// The project that the reliability scenarios work on, made once per test in a temporary
// folder: the resource folder with the templates, and an asset tree of files that the
// reliability configuration (tests/data/reliability/editor_root.snk) claims or refuses in every
// way: path-only kinds, snk documents in text and binary that satisfy or fail the conditions,
// one that does not read, one that is missing, one that no kind claims.
#pragma once

#include <string>
#include <vector>

#include "qvx_test_files.h"

namespace qvx_test {

class RelAssets {
 public:
  RelAssets();

  const std::string &CfgPath() const { return m_cfgPath; }
  std::string ResFolder() const { return m_dir.Path("res"); }
  // The asset files (the missing one included), in a fixed order.
  const std::vector<std::string> &AssetPaths() const { return m_assets; }
  // The snk documents among them that read (text and binary).
  const std::vector<std::string> &DocPaths() const { return m_docs; }
  // A folder for new files, beside the assets.
  std::string OutPath(const std::string &name) const { return m_dir.Path("out/" + name); }
  std::string OutFolder() const { return m_dir.Path("out"); }
  // The bytes of the path ilks' templates.
  static const std::string &TextureBytes();

 private:
  void AddText(const std::string &name, const std::string &text, bool reads);
  void AddBinary(const std::string &name, const std::string &text);

  TempDir m_dir;
  std::string m_cfgPath;
  std::vector<std::string> m_assets;
  std::vector<std::string> m_docs;
};

}  // namespace qvx_test
