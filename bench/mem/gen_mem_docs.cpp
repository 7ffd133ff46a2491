// gen_mem_docs OUT: writes the documents that the memory benchmark runs qvx-ilk's commands on,
// each in text and in binary, and the configuration that gives them kinds (OUT/qvx-ilk.snk):
//
//   assets   the shape of bench_snk_read's tree (assets with names, ids, coordinates, weights,
//            index lists, tags, levels of detail, materials), scaled to just under 64 MiB
//   level    the example's level (entities with a class, a script and a position), the same
//   fields   a million fields of one int each (a worst shape: a field per few bytes)
//   ints     one field of ten million ints (a worst shape: a value per two bytes)
//
// Each document has a name at the top, which the configuration's kinds name documents by; a
// path kind per document makes a new file as a copy of it (from OUT/res). The same OUT always
// gets the same documents.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "bench/bench_random.h"
#include "quorvex_util/util_mem_stream.h"
#include "quorvex_util/util_snk_work.h"

namespace {

namespace fs = std::filesystem;

// Under the read limit by enough for a longer name.
constexpr std::size_t kTarget = 64u * 1024 * 1024 - 4096;

typedef qvx_CBenchRandom Random;

// A double with every digit, as tools write coordinates.
double Coord(Random &rng) { return (static_cast<int>(rng.Below(200001)) - 100000) / 64.0 * (rng.Below(1000) + 1) / 997.0; }

void AppendFloat(std::string &out, double value) {
  char text[40];
  std::snprintf(text, sizeof text, "%.17g", value);
  out += text;
  if (std::string(text).find_first_of(".en") == std::string::npos) out += ".0";
}

std::string Asset(Random &rng, unsigned a) {
  static const char *const kKinds[] = {"mesh", "texture", "material", "sound", "script", "level", "anim", "font"};
  static const char *const kTags[] = {"static", "shadow", "lod", "streamed", "hero", "prop", "terrain", "water"};
  char name[32];
  std::snprintf(name, sizeof name, "asset_%06u", a);
  std::string out = a == 0 ? "asset = {\n" : "} {\n";
  out += "    name = \"" + std::string(name) + "\"\n    kind = \"" + kKinds[rng.Below(8)] + "\"\n";
  out += "    id = " + std::to_string(rng.Below(0x7fffffff)) + "\n    flags = " + std::to_string(rng.Below(65536)) + "\n";
  const struct {
    const char *field;
    int cnt;
  } floats[] = {{"pos", 3}, {"bounds", 6}, {"weights", 16}};
  for (const auto &list : floats) {
    out += std::string("    ") + list.field + " =";
    for (int i = 0; i < list.cnt; ++i) {
      out += ' ';
      AppendFloat(out, list.cnt == 16 ? (rng.Below(100000) + 1) / 100003.0 : Coord(rng));
    }
    out += '\n';
  }
  out += "    indices =";
  for (int i = 0; i < 24; ++i) out += " " + std::to_string(rng.Below(65536));
  out += "\n    tags =";
  for (int i = 2 + static_cast<int>(rng.Below(3)); i > 0; --i) out += std::string(" \"") + kTags[rng.Below(8)] + "\"";
  out += "\n    lods = {\n";
  for (int l = 0; l < 3; ++l) {
    if (l > 0) out += "    } {\n";
    out += "        dist = ";
    AppendFloat(out, 10.0 * (l + 1) + rng.Below(100) / 4.0);
    out += "\n        file = \"lods/" + std::string(name) + "_" + std::to_string(l) + ".bin\"\n";
    out += "        tris = " + std::to_string(rng.Below(100000)) + "\n";
  }
  out += "    }\n    material = {\n        shader = \"std/lit\"\n        color =";
  for (int i = 0; i < 4; ++i) {
    out += ' ';
    AppendFloat(out, rng.Below(10000) / 10000.0);
  }
  out += "\n        textures = \"tex/" + std::string(name) + "_albedo.png\" \"tex/" + std::string(name) + "_normal.png\"\n";
  out += "    }\n    visible = " + std::to_string(rng.Below(2)) + "\n";
  return out;
}

std::string Entity(Random &rng, unsigned e) {
  static const char *const kClasses[] = {"door", "guard", "torch", "chest", "banner"};
  std::string out = e == 0 ? "entities = {\n" : "} {\n";
  out += std::string("    class = \"") + kClasses[rng.Below(5)] + "\"\n    script = \"scripts/ai/patrol_" +
         std::to_string(rng.Below(100)) + ".lua\"\n    position = ";
  for (int i = 0; i < 3; ++i) {
    if (i) out += ' ';
    AppendFloat(out, rng.Below(4000) / 8.0 - 250.0);
  }
  return out + "\n";
}

// The text of a document: head, then pieces until there are no more (an empty piece) or the
// next would pass limit, then end.
template <class Piece>
std::string Grow(const std::string &head, std::size_t limit, const char *end, Piece piece) {
  std::string doc = head;
  Random rng(2024);
  for (unsigned i = 0;; ++i) {
    const std::string next = piece(rng, i);
    if (next.empty() || doc.size() + next.size() + 8 > limit) break;
    doc += next;
  }
  return doc + end;
}

qvx_CUtilPtr<qvx_CUtilSnkChunk> Parse(const std::string &text) {
  qvx_CUtilPtr<qvx_CUtilSnkChunk> tree =
      qvx_CUtilSnkWork::ReadMem(nullptr, "gen", text.data(), static_cast<int>(text.size()), false, nullptr);
  if (!tree) std::abort();
  return tree;
}

std::string Binary(const std::string &text) {
  const qvx_CUtilPtr<qvx_CUtilSnkChunk> tree = Parse(text);
  const qvx_CUtilPtr<qvx_CUtilMemStream> out(new qvx_CUtilMemStream(nullptr, "gen"));
  if (!qvx_CUtilSnkWork::WriteStream(nullptr, "", out.Get(), false, qvx_UtilSnkFormatBinary, tree.Get())) std::abort();
  return std::string(out->GetData(), static_cast<std::size_t>(out->GetSize()));
}

void Write(const fs::path &path, const std::string &bytes) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!file) {
    std::fprintf(stderr, "gen_mem_docs: cannot write %s\n", path.string().c_str());
    std::exit(1);
  }
}

// A text document and a binary one of the same shape. Scaled, each is as large as fits under
// the limit (the binary one is grown from a longer text); else both hold the same tree.
template <class Piece>
void WriteBoth(const fs::path &out, const std::string &shape, bool scaled, const std::string &head, const char *end,
               Piece piece) {
  const std::string text = Grow(head, scaled ? kTarget : SIZE_MAX, end, piece);
  Write(out / "res" / (shape + ".text"), text);
  if (!scaled) {
    Write(out / "res" / (shape + ".binary"), Binary(text));
    return;
  }
  const std::size_t probeSize = 4u * 1024 * 1024;
  const double ratio = static_cast<double>(Binary(Grow(head, probeSize, end, piece)).size()) / probeSize;
  Write(out / "res" / (shape + ".binary"),
        Binary(Grow(head, static_cast<std::size_t>(kTarget / ratio * 0.98), end, piece)));
}

const char *const kCfg = R"(# The memory benchmark's kinds: each document by its shape, named at the top; each a template
# of a path kind, whose new files are copies of it.
module_array = { name = "quorvex_gui_stdilk" ident_array = { ident = "ilk_multi" } { ident = "ilk_path" } { ident = "ilk_snk" } }
res_folder_array = { path = "res" }
root = { ident = "ilk_multi" param = { child_array = {
    ident = "ilk_snk"
    param = { desc = "Document" path_pat = "*.text" name_field_path = "name" cond_array =
              node_ident = "node_generic" node_param = {} prop_ident = "prop_generic" prop_param = {} }
} {
    ident = "ilk_snk"
    param = { desc = "Binary document" path_pat = "*.binary" name_field_path = "name" cond_array =
              node_ident = "node_generic" node_param = {} prop_ident = "prop_generic" prop_param = {} }
}
)";

}  // namespace

int main(int argc, char **argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: gen_mem_docs OUT\n");
    return 2;
  }
  const fs::path out = fs::u8path(argv[1]);
  fs::create_directories(out / "res");
  WriteBoth(out, "assets", true, "name = \"assets\"\nformat_version = 3\n", "}\n", Asset);
  WriteBoth(out, "level", true, "header = { kind = \"level\" version = 7 }\nname = \"lvl_big\"\nspawn = 12.0 0.0 -4.5\n",
            "}\n", Entity);
  WriteBoth(out, "fields", false, "name = \"fields\"\n", "", [](Random &, unsigned i) {
    return i < 1000000 ? "f" + std::to_string(1000000 + i) + " = " + std::to_string(i % 10) + "\n" : std::string();
  });
  WriteBoth(out, "ints", false, "name = \"ints\"\nvalues =", "\n", [](Random &, unsigned i) {
    return i < 10000000 ? " " + std::to_string(i % 10) : std::string();
  });

  std::string cfg = kCfg;
  for (const char *shape : {"assets", "level", "fields", "ints"})
    for (const char *format : {"text", "binary"})
      cfg += std::string("{\n    ident = \"ilk_path\"\n    param = { desc = \"New ") + shape + " " + format +
             "\" path_pat = \"*.new_" + shape + "_" + format + "\" new_file = \"" + shape + "." + format +
             "\" node_ident = \"node_generic\" node_param = {} }\n}\n";
  cfg += "} }\n";
  Write(out / "qvx-ilk.snk", cfg);
  return 0;
}
