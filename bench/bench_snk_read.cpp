// Reading snk documents: the text reader side by side with RapidJSON's DOM parse of the same
// tree written as JSON, and the binary reader beside the text reader. The tree (about 10 MB
// of text) is generated here: assets with names, kinds, ids, positions, bounds, weights, index
// lists, tags, levels of detail and materials, so many ints, floats and strings. Each timed
// iteration reads the whole document into a tree and frees it again, as a DOM parse does.
//
// The allocation pointers stay at their defaults (malloc and free), as in the editor. After the
// runs the program prints the ratios, and what one read allocates.

#include <benchmark/benchmark.h>
#include <rapidjson/document.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "quorvex_sys/sys_alloc.h"
#include "quorvex_util/util_mem_stream.h"
#include "quorvex_util/util_snk_work.h"

namespace {

struct Docs {
  std::string text;
  std::string json;
  std::string binary;
};

std::string FloatText(double value) {
  char text[40];
  const std::to_chars_result result = std::to_chars(text, text + sizeof text, value);
  std::string out(text, result.ptr);
  if (out.find_first_not_of("-0123456789") == std::string::npos) out += ".0";
  return out;
}

void AddStrs(qvx_CUtilSnkField *field, std::initializer_list<std::string> strs) {
  for (const std::string &str : strs) field->AddStr(qvx_CUtilStr(str.c_str()));
}

qvx_CUtilPtr<qvx_CUtilSnkChunk> MakeTree(int assetCnt) {
  static const char *const kKinds[] = {"mesh", "texture", "material", "sound", "script", "level", "anim", "font"};
  static const char *const kTags[] = {"static", "shadow", "lod", "streamed", "hero", "prop", "terrain", "water",
                                      "foliage", "interior", "exterior", "debug", "editor", "baked", "dynamic",
                                      "collide", "ui", "fx", "night", "day"};
  std::mt19937 rng(2024);
  auto pick = [&rng](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  // Coordinates and weights as a tool computes them (every digit of a double), colors and
  // distances with a few decimals, as a person types them.
  auto coord = [&rng]() { return static_cast<int>(rng() % 200001 - 100000) / 64.0 * std::cos(rng() % 628 / 100.0); };
  auto weight = [&rng]() { return static_cast<int>(rng() % 10000) / 10000.0; };
  auto share = [&rng]() { return static_cast<double>(rng() % 100000 + 1) / 100003.0; };

  qvx_CUtilPtr<qvx_CUtilSnkChunk> root(new qvx_CUtilSnkChunk);
  root->ObtainField("format_version")->AddInt(3);
  qvx_CUtilSnkField *assets = root->ObtainField("asset");
  for (int a = 0; a < assetCnt; ++a) {
    qvx_CUtilPtr<qvx_CUtilSnkChunk> asset(new qvx_CUtilSnkChunk);
    char name[32];
    std::snprintf(name, sizeof name, "asset_%06d", a);
    asset->ObtainField("name")->AddStr(name);
    asset->ObtainField("kind")->AddStr(kKinds[pick(8)]);
    asset->ObtainField("id")->AddInt(static_cast<std::int32_t>(rng() >> 1));
    asset->ObtainField("flags")->AddInt(pick(1 << 16));
    qvx_CUtilSnkField *pos = asset->ObtainField("pos");
    for (int i = 0; i < 3; ++i) pos->AddFloat(coord());
    qvx_CUtilSnkField *bounds = asset->ObtainField("bounds");
    for (int i = 0; i < 6; ++i) bounds->AddFloat(coord());
    qvx_CUtilSnkField *weights = asset->ObtainField("weights");
    for (int i = 0; i < 16; ++i) weights->AddFloat(share());
    qvx_CUtilSnkField *indices = asset->ObtainField("indices");
    for (int i = 0; i < 24; ++i) indices->AddInt(pick(65536));
    qvx_CUtilSnkField *tags = asset->ObtainField("tags");
    for (int i = 2 + pick(3); i > 0; --i) tags->AddStr(kTags[pick(20)]);
    qvx_CUtilSnkField *lods = asset->ObtainField("lods");
    for (int l = 0; l < 3; ++l) {
      qvx_CUtilPtr<qvx_CUtilSnkChunk> lod(new qvx_CUtilSnkChunk);
      lod->ObtainField("dist")->AddFloat(10.0 * (l + 1) + pick(100) / 4.0);
      char file[64];
      std::snprintf(file, sizeof file, "lods/%s_%d.bin", name, l);
      lod->ObtainField("file")->AddStr(file);
      lod->ObtainField("tris")->AddInt(pick(100000));
      lods->AddChunk(lod.Get());
    }
    qvx_CUtilPtr<qvx_CUtilSnkChunk> material(new qvx_CUtilSnkChunk);
    material->ObtainField("shader")->AddStr(pick(2) ? "std/lit" : "std/unlit");
    qvx_CUtilSnkField *color = material->ObtainField("color");
    for (int i = 0; i < 4; ++i) color->AddFloat(weight());
    AddStrs(material->ObtainField("textures"),
            {std::string("tex/") + name + "_albedo.png", std::string("tex/") + name + "_normal.png"});
    asset->ObtainField("material")->AddChunk(material.Get());
    asset->ObtainField("visible")->AddInt(pick(2));
    assets->AddChunk(asset.Get());
  }
  return root;
}

// The same tree as JSON: a field of one value is that value, any other an array of its values
// in the order int, float, string, chunk; a chunk is an object.
void AppendJson(std::string &out, const qvx_CUtilSnkChunk *chunk) {
  out += '{';
  for (int f = 0; f < chunk->GetFieldCnt(); ++f) {
    const qvx_CUtilSnkField *field = chunk->GetFieldAt(f);
    if (f) out += ',';
    out += '"';
    out += field->GetName().GetStr();
    out += "\":";
    const bool array = field->GetValCnt() != 1;
    if (array) out += '[';
    bool first = true;
    auto sep = [&]() {
      if (!first) out += ',';
      first = false;
    };
    for (int i = 0; i < field->GetIntCnt(); ++i) sep(), out += std::to_string(field->GetIntAt(i));
    for (int i = 0; i < field->GetFloatCnt(); ++i) sep(), out += FloatText(field->GetFloatAt(i));
    for (int i = 0; i < field->GetStrCnt(); ++i) sep(), out += '"' + std::string(field->GetStrAt(i).GetStr()) + '"';
    for (int i = 0; i < field->GetChunkCnt(); ++i) sep(), AppendJson(out, field->GetChunkAt(i));
    if (array) out += ']';
  }
  out += '}';
}

std::string WriteSnk(qvx_CUtilSnkChunk *tree, int format) {
  qvx_CUtilPtr<qvx_CUtilMemStream> stream(new qvx_CUtilMemStream(nullptr, "bench"));
  if (!qvx_CUtilSnkWork::WriteStream(nullptr, "", stream.Get(), false, format, tree)) std::abort();
  return std::string(stream->GetData(), static_cast<std::size_t>(stream->GetSize()));
}

const Docs &GetDocs() {
  static const Docs docs = [] {
    Docs made;
    qvx_CUtilPtr<qvx_CUtilSnkChunk> tree = MakeTree(13000);
    made.text = WriteSnk(tree.Get(), qvx_UtilSnkFormatText);
    made.binary = WriteSnk(tree.Get(), qvx_UtilSnkFormatBinary);
    AppendJson(made.json, tree.Get());
    return made;
  }();
  return docs;
}

void ReadSnk(benchmark::State &state, const std::string &doc) {
  for (auto _ : state) {
    qvx_CUtilPtr<qvx_CUtilSnkChunk> tree =
        qvx_CUtilSnkWork::ReadMem(nullptr, "bench", doc.data(), static_cast<int>(doc.size()), false, nullptr);
    if (!tree) {
      state.SkipWithError("the document did not read");
      break;
    }
    benchmark::DoNotOptimize(tree.Get());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(doc.size()));
}

void BM_SnkText(benchmark::State &state) { ReadSnk(state, GetDocs().text); }
void BM_SnkBinary(benchmark::State &state) { ReadSnk(state, GetDocs().binary); }

template <unsigned flags>
void BM_RapidJsonDom(benchmark::State &state) {
  const std::string &json = GetDocs().json;
  for (auto _ : state) {
    rapidjson::Document doc;
    doc.Parse<flags>(json.c_str(), json.size());
    if (doc.HasParseError()) {
      state.SkipWithError("the JSON did not parse");
      break;
    }
    benchmark::DoNotOptimize(&doc);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(json.size()));
}

BENCHMARK(BM_SnkText)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK_TEMPLATE(BM_RapidJsonDom, rapidjson::kParseDefaultFlags)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK_TEMPLATE(BM_RapidJsonDom, rapidjson::kParseFullPrecisionFlag)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_SnkBinary)->Unit(benchmark::kMillisecond)->MinTime(1.0);

// Keeps each benchmark's bytes per second and time per iteration, for the ratios: of the run,
// or, with --benchmark_repetitions, the median of the runs.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run> &runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run &run : runs) {
      const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
      if (run.error_occurred || (run.run_type != Run::RT_Iteration && !median)) continue;
      const auto rate = run.counters.find("bytes_per_second");
      if (rate == run.counters.end()) continue;
      Result &result = m_results[run.run_name.function_name + run.run_name.args];
      if (result.fromMedian && !median) continue;
      result.bytesPerSec = rate->second.value;
      result.msPerIter = run.GetAdjustedRealTime();
      result.fromMedian = median;
    }
  }
  struct Result {
    double bytesPerSec = 0;
    double msPerIter = 0;
    bool fromMedian = false;
  };
  std::map<std::string, Result> m_results;
};

// Counts what one read allocates, through the host's allocation pointers.
std::int64_t g_allocCnt = 0;
std::int64_t g_liveBytes = 0;
std::int64_t g_peakBytes = 0;

void *CountingNew(std::size_t size) {
  auto *block = static_cast<std::int64_t *>(std::malloc(size + 16));
  if (!block) return nullptr;
  block[0] = static_cast<std::int64_t>(size);
  ++g_allocCnt;
  g_liveBytes += static_cast<std::int64_t>(size);
  if (g_liveBytes > g_peakBytes) g_peakBytes = g_liveBytes;
  return block + 2;
}

void CountingDelete(void *mem) {
  if (!mem) return;
  auto *block = static_cast<std::int64_t *>(mem) - 2;
  g_liveBytes -= block[0];
  std::free(block);
}

void PrintAllocations(const char *what, const std::string &doc) {
  const qvx_TSysNewFunc oldNew = qvx_SysNewFunc, oldNewArray = qvx_SysNewArrayFunc;
  const qvx_TSysDeleteFunc oldDelete = qvx_SysDeleteFunc, oldDeleteArray = qvx_SysDeleteArrayFunc;
  qvx_SysNewFunc = qvx_SysNewArrayFunc = CountingNew;
  qvx_SysDeleteFunc = qvx_SysDeleteArrayFunc = CountingDelete;
  g_allocCnt = g_liveBytes = g_peakBytes = 0;
  std::int64_t treeBytes = 0;
  {
    qvx_CUtilPtr<qvx_CUtilSnkChunk> tree =
        qvx_CUtilSnkWork::ReadMem(nullptr, "bench", doc.data(), static_cast<int>(doc.size()), false, nullptr);
    treeBytes = g_liveBytes;
  }
  qvx_SysNewFunc = oldNew;
  qvx_SysNewArrayFunc = oldNewArray;
  qvx_SysDeleteFunc = oldDelete;
  qvx_SysDeleteArrayFunc = oldDeleteArray;
  const double mb = static_cast<double>(doc.size()) / 1e6;
  std::printf("%-11s %6.2f MB: %lld allocations (%.0f per MB), %.1f MB allocated for the tree (%.2f per byte read), peak %.1f MB\n",
              what, mb, static_cast<long long>(g_allocCnt), static_cast<double>(g_allocCnt) / mb, treeBytes / 1e6,
              static_cast<double>(treeBytes) / static_cast<double>(doc.size()), g_peakBytes / 1e6);
}

}  // namespace

int main(int argc, char **argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  const Docs &docs = GetDocs();
  std::printf("documents: snk text %.2f MB, JSON %.2f MB, snk binary %.2f MB\n", docs.text.size() / 1e6,
              docs.json.size() / 1e6, docs.binary.size() / 1e6);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();

  std::map<std::string, RatioReporter::Result> &results = reporter.m_results;
  const RatioReporter::Result text = results["BM_SnkText"];
  const RatioReporter::Result binary = results["BM_SnkBinary"];
  const struct {
    const char *name;
    const char *key;
  } peers[] = {{"RapidJSON DOM", "BM_RapidJsonDom<rapidjson::kParseDefaultFlags>"},
               {"RapidJSON DOM, full precision", "BM_RapidJsonDom<rapidjson::kParseFullPrecisionFlag>"}};
  for (const auto &peer : peers) {
    const RatioReporter::Result json = results[peer.key];
    if (text.bytesPerSec > 0 && json.bytesPerSec > 0)
      std::printf("snk text vs %s: %.0f vs %.0f MB/s, ratio %.2f (goal 1.00 or more); per tree %.1f vs %.1f ms\n",
                  peer.name, text.bytesPerSec / 1e6, json.bytesPerSec / 1e6, text.bytesPerSec / json.bytesPerSec,
                  text.msPerIter, json.msPerIter);
  }
  if (text.bytesPerSec > 0 && binary.bytesPerSec > 0)
    std::printf("snk binary vs snk text: %.0f vs %.0f MB/s, ratio %.2f (goal 3.00 or more); per tree %.1f vs %.1f ms\n",
                binary.bytesPerSec / 1e6, text.bytesPerSec / 1e6, binary.bytesPerSec / text.bytesPerSec,
                binary.msPerIter, text.msPerIter);
  PrintAllocations("snk text", docs.text);
  PrintAllocations("snk binary", docs.binary);
  return 0;
}
