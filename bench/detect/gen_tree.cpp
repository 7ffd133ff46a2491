// gen_tree OUT [COUNT] [--gitignore]: writes COUNT files (100000 by default) of 1 to 4 KB under
// OUT, in nested folders (OUT/region_R/area_A/<kind folder>/...), for timing qvx-ilk detect with
// the example's configuration. The same COUNT always gives the same tree. With --gitignore, a
// .gitignore of 50 patterns goes at the top and into every tenth folder (in sorted order): the
// forms a real project's rules take (suffixes, names, anchored paths, folders, '**', sets,
// negations), none of which takes a file of the tree, so that every rule is tried on every
// entry and detection decides the same files with the rules as without them.
//
// The mix: about 40% documents of the structured kinds that have conditions (meshes,
// animations, materials, levels, particle systems, sound banks; a quarter of them binary, one
// in seven a look-alike that a condition rejects), which detection must read; the rest is
// decided on the path alone: textures, sounds, scripts, shaders and localisation tables that a
// pattern claims, and files that no pattern takes.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/bench_random.h"
#include "quorvex_util/util_mem_stream.h"
#include "quorvex_util/util_msg_handler.h"
#include "quorvex_util/util_snk_work.h"

namespace {

namespace fs = std::filesystem;

typedef qvx_CBenchRandom Random;

// A structured document: its header and the fields its kind tests (or, for a look-alike, one
// of them wrong), then entries until it reaches size bytes.
std::string SnkDoc(const std::string &kind, const std::string &fields, std::size_t size, unsigned serial) {
  std::string text = "# generated for the detection benchmark\nheader = { kind = \"" + kind + "\" version = 3 }\n" + fields;
  text += "entries = ";
  for (unsigned i = 0; text.size() < size; ++i)
    text += "{ id = " + std::to_string(i) + " weight = 0.25 tag = \"entry_" + std::to_string(serial) + "_" +
            std::to_string(i) + "\" }\n    ";
  return text + "\n";
}

std::string Filler(std::size_t size, Random &random) {
  std::string bytes(size, ' ');
  for (char &c : bytes) c = static_cast<char>('a' + random.Below(26));
  return bytes;
}

// The binary form of a text document, through the host's own reader and writer.
std::string Binary(const std::string &text) {
  const qvx_CUtilPtr<qvx_CUtilMsgHandler> handler(new qvx_CUtilMsgHandler);
  const qvx_CUtilPtr<qvx_CUtilSnkChunk> chunk =
      qvx_CUtilSnkWork::ReadMem(handler.Get(), "gen", text.data(), static_cast<int>(text.size()), false, nullptr);
  const qvx_CUtilPtr<qvx_CUtilMemStream> mem(new qvx_CUtilMemStream(handler.Get(), "gen"));
  qvx_CUtilSnkWork::WriteStream(handler.Get(), "", mem.Get(), false, qvx_UtilSnkFormatBinary, chunk.Get());
  return std::string(mem->GetData(), static_cast<std::size_t>(mem->GetSize()));
}

struct File {
  std::string folder;
  std::string ext;
  std::string bytes;
};

File Make(unsigned serial, Random &random) {
  const std::size_t size = 1024 + random.Below(3072);
  const unsigned pick = random.Below(100);
  const bool lookAlike = random.Below(7) == 0;
  const std::string name = "\"item_" + std::to_string(serial) + "\"\n";
  File file;
  if (pick < 40) {
    if (pick < 10) {
      file = {"meshes", ".mesh", SnkDoc(lookAlike ? "skeleton" : "mesh", "name = " + name + "bounds = -1.0 0.0 -1.0 1.0 2.0 1.0\n", size, serial)};
    } else if (pick < 15) {
      file = {"anims", ".anim", SnkDoc("animation", "name = " + name + "skeleton = \"human." + (lookAlike ? "rig" : "skel") + "\"\nframe_rate = 30.0\n", size, serial)};
    } else if (pick < 25) {
      file = {"materials", ".mat", SnkDoc("material", "name = " + name + (lookAlike ? "shading = 2\n" : "shading = \"opaque\"\n"), size, serial)};
    } else if (pick < 31) {
      file = {"levels", ".level", SnkDoc("level", "name = \"" + std::string(lookAlike ? "test_" : "lvl_") + std::to_string(serial) + "\"\nspawn = 0.0 0.0 0.0\n", size, serial)};
    } else if (pick < 36) {
      file = {"particles", ".psys", SnkDoc("particles", "name = " + name + (lookAlike ? "duration = 2\n" : "duration = 2.0\n") + "looping = true\n", size, serial)};
    } else {
      file = {"audio", ".bank", SnkDoc(lookAlike ? "music" : "sound_bank", "name = " + name + "streaming = false\n", size, serial)};
    }
    if (random.Below(4) == 0) file.bytes = Binary(file.bytes);
    return file;
  }
  if (pick < 55) return {"textures", random.Below(8) == 0 ? ".jpg" : ".png", "\x89PNG\r\n\x1a\n" + Filler(size - 8, random)};
  if (pick < 65) return {"sounds", random.Below(5) == 0 ? ".ogg" : ".wav", "RIFF" + Filler(size - 4, random)};
  if (pick < 75) return {"scripts", ".lua", "-- generated\n" + Filler(size - 13, random)};
  if (pick < 80) return {"shaders", ".glsl", "// generated\n" + Filler(size - 13, random)};
  if (pick < 87) return {"loc", ".loc", "language = \"en\"\nentries =\n" + Filler(size - 27, random)};
  static const char *const kUnclaimed[][2] = {{"docs", ".txt"}, {"docs", ".md"}, {"meshes", ".bak"}, {"maps", ".level"}};
  const auto &where = kUnclaimed[random.Below(4)];
  return {where[0], where[1], Filler(size, random)};
}

const char kGitignore[] =
    "# build output and editor droppings\n"
    "*.tmp\n*.swp\n*~\n*.bak.old\n*.o\n*.obj\n*.pdb\n*.ilk.cache\nThumbs.db\ndesktop.ini\n.DS_Store\n"
    "/build/\n/out/\n/dist/\nbin/\nobj/\ncache/\n.cache/\nnode_modules/\n__pycache__/\n"
    "*.log\n!keep.log\ntemp_*\nscratch_*\n*_autosave.*\n**/generated/**\ndocs/**/*.pdf\nassets/**/raw/\n"
    "/region_*/area_*/meshes/*.fbx\n[Tt]emp/\n*.[oa]\nfile_*.psd\nfile_*.blend1\n**/exports/*.zip\n"
    "*.orig\n*.rej\n.vs/\n.idea/\n*.user\n*.sln.docstates\nlevels/**/*.autosave\n/crash_*.dmp\n"
    "textures/**/*.xcf\n!textures/keep/*.xcf\nsounds/*.aup3\n*.mov\n*.mp4\nshaders/cache_*\nscripts/*.luac\n"
    "[0-9][0-9][0-9]_draft.*\n";

}  // namespace

int main(int argc, char **argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: gen_tree OUT [COUNT] [--gitignore]\n");
    return 2;
  }
  const fs::path out = fs::u8path(argv[1]);
  const unsigned cnt = argc > 2 ? static_cast<unsigned>(std::stoul(argv[2])) : 100000u;
  const bool gitignore = argc > 3 && std::string(argv[3]) == "--gitignore";
  Random random(cnt);
  for (unsigned serial = 0; serial < cnt; ++serial) {
    const File file = Make(serial, random);
    // About 80 files a folder: 10 regions of 10 areas of a dozen kind folders, for 100000 files.
    const unsigned area = serial % 100;
    const fs::path folder =
        out / ("region_" + std::to_string(area / 10)) / ("area_" + std::to_string(area % 10)) / file.folder;
    fs::create_directories(folder);
    std::ofstream stream(folder / ("file_" + std::to_string(serial) + file.ext), std::ios::binary);
    stream.write(file.bytes.data(), static_cast<std::streamsize>(file.bytes.size()));
    if (!stream) {
      std::fprintf(stderr, "gen_tree: cannot write under %s\n", folder.string().c_str());
      return 1;
    }
  }
  unsigned ignoreFiles = 0;
  if (gitignore) {
    std::vector<fs::path> folders{out};
    for (const auto &entry : fs::recursive_directory_iterator(out))
      if (entry.is_directory()) folders.push_back(entry.path());
    std::sort(folders.begin() + 1, folders.end());
    for (std::size_t i = 0; i < folders.size(); i += 10, ++ignoreFiles) {
      std::ofstream stream(folders[i] / ".gitignore", std::ios::binary);
      stream << kGitignore;
      if (!stream) {
        std::fprintf(stderr, "gen_tree: cannot write under %s\n", folders[i].string().c_str());
        return 1;
      }
    }
  }
  std::printf("gen_tree: %u files under %s, %u .gitignore files\n", cnt, out.string().c_str(), ignoreFiles);
  return 0;
}
