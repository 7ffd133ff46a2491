/*
 * Builds a whole asset project on disk while the object is constructed. Folders come first, then
 * the templates, then the assets through AddText and AddBinary, which write a file and append its
 * path to m_assets, and to m_docs if it counts as a document. The order of these calls is
 * therefore the order of both lists.
 */
#include "rel_assets.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "quorvex_util/util_file.h"
#include "quorvex_util/util_snk_work.h"

namespace qvx_test {

RelAssets::RelAssets() : m_cfgPath(DataPath("reliability/editor_root.snk")) {
  namespace fs = std::filesystem;
  // Missing parents are made too, so assets itself exists for door.lua and readme.txt.
  for (const char *folder : {"res/templates", "assets/textures", "assets/meshes", "assets/materials",
                             "assets/levels", "assets/loc", "out"})
    fs::create_directories(fs::u8path(m_dir.Path(folder)));
  // EXPECT, because a constructor cannot use the return statement inside ASSERT.
  EXPECT_TRUE(WriteFile(m_dir.Path("res/templates/texture.png"), TextureBytes()));
  EXPECT_TRUE(WriteFile(m_dir.Path("res/templates/script.lua"), "-- a new script\nreturn {}\n"));

  AddText("assets/textures/stone.png", "not read: a path kind", false);
  AddText("assets/door.lua", "print('door')\n", false);
  AddText("assets/meshes/crate.mesh",
          "header = { kind = \"mesh\" name = \"crate\" }\nversion = 2\nbounds = 0.0 0.0 0.0 1.0 1.0 1.0\n", true);
  AddBinary("assets/meshes/rock.mesh",
            "header = { kind = \"mesh\" name = \"rock\" }\nversion = 7\nbounds = -2.0 -2.0 0.0 2.0 2.0 3.5\n"
            "lods = { file = \"rock0.geo\" distance = 0.0 }\n");
  // Two values in version still parse, so this one is a document; broken.mesh leaves its header
  // brace open and is not.
  AddText("assets/meshes/two_versions.mesh",
          "header = { kind = \"mesh\" name = \"twice\" }\nversion = 1 2\nbounds = 0.0 0.0 0.0 1.0 1.0 1.0\n", true);
  AddText("assets/meshes/broken.mesh", "header = { kind = \"mesh\"\nversion = 12abc\n", false);
  m_assets.push_back(m_dir.Path("assets/meshes/missing.mesh"));
  AddText("assets/materials/grass.mat",
          "kind = \"material\"\nname = \"grass\"\nshading = \"terrain\"\n"
          "layers = { albedo = \"grass.png\" } { albedo = \"dirt.png\" }\n",
          true);
  AddBinary("assets/materials/steel.mat", "kind = \"material\"\nname = \"steel\"\nshading = \"metal\"\n");
  AddText("assets/materials/odd.mat", "kind = \"material\"\nname = \"odd\"\n", true);
  AddText("assets/levels/lvl_castle.level", "kind = \"level\"\nname = \"lvl_castle\"\n", true);
  AddBinary("assets/levels/castle_old.level", "kind = \"level\"\nname = \"castle_old\"\n");
  AddText("assets/loc/en.loc", "not a snk text at all {", false);
  AddText("assets/readme.txt", "nobody claims this\n", false);
}

const std::string &RelAssets::TextureBytes() {
  // The explicit length keeps the embedded zero bytes, where a construction from the pointer alone
  // would stop. 30 is the 29 characters written plus the literal's closing zero, so a larger count
  // would read past the array.
  static const std::string bytes("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\0\x10 template", 30);
  return bytes;
}

// reads is the caller's statement that text parses as snk; it is not checked here.
void RelAssets::AddText(const std::string &name, const std::string &text, bool reads) {
  const std::string path = m_dir.Path(name);
  EXPECT_TRUE(WriteFile(path, text));
  m_assets.push_back(path);
  if (reads) m_docs.push_back(path);
}

void RelAssets::AddBinary(const std::string &name, const std::string &text) {
  const std::string path = m_dir.Path(name);
  const qvx_CUtilPtr<qvx_CUtilSnkChunk> chunk =
      qvx_CUtilSnkWork::ReadMem(nullptr, name.c_str(), text.data(), static_cast<int>(text.size()), false, nullptr);
  // A text that does not parse leaves the function here, so its path enters neither list, while
  // the constructor goes on.
  ASSERT_TRUE(chunk) << name;
  qvx_CUtilPtr<qvx_CUtilStream> dest(new qvx_CUtilDestFile(nullptr, "", "", path.c_str(), true, -1));
  EXPECT_TRUE(qvx_CUtilSnkWork::WriteStream(nullptr, "", dest.Get(), false, qvx_UtilSnkFormatBinary, chunk.Get()));
  EXPECT_TRUE(dest->Close());
  m_assets.push_back(path);
  m_docs.push_back(path);
}

}  // namespace qvx_test
