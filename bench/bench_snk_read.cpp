// Reading snk documents: the text reader side by side with two DOM parsers of the same tree
// written as JSON, RapidJSON's (the peer) and simdjson's (the ceiling, its parser reused as its
// authors advise), and the binary reader beside the text reader. The tree (about 16 MB of text)
// is generated here: assets with names, kinds, ids, positions, bounds, weights, index lists,
// tags, levels of detail and materials, so many ints, floats and strings. Each timed iteration
// reads the whole document into a tree and frees it again, as a DOM parse does.
//
// The machine may be shared, so every benchmark runs in rounds (Google Benchmark's repetitions,
// in random order), the program pins itself to the core it starts on (unless it is pinned
// already, as with taskset), and the ratios are taken round by round and printed with their
// median and spread. The text reader runs twice: on its SSE2 path and on its portable one.
//
// Then what a read allocates, through the host's allocation pointers: after the read (the
// store) and after every chunk, field and string has been made (as the editor's commands do),
// per byte of text, for this tree and two worst shapes (a million one-int fields; one field of
// ten million ints).
//
// The allocation pointers stay at their defaults (malloc and free) while timing, as in the editor.

#include <benchmark/benchmark.h>
#include <rapidjson/document.h>
#include <simdjson.h>

#if defined(__linux__)
#  include <sched.h>
#  include <unistd.h>
#endif

#include <algorithm>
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

// The text reader on the path that simd names; the switch is set back for whatever runs next.
void ReadSnkText(benchmark::State &state, bool simd) {
  if (qvx_CUtilSnkWork::SetTextSimd(simd) != simd) {
    qvx_CUtilSnkWork::SetTextSimd(true);
    state.SkipWithError("this build has no SSE2 path");
    return;
  }
  ReadSnk(state, GetDocs().text);
  qvx_CUtilSnkWork::SetTextSimd(true);
}

void BM_SnkText(benchmark::State &state) { ReadSnkText(state, true); }
void BM_SnkTextPortable(benchmark::State &state) { ReadSnkText(state, false); }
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

// One parser for every iteration, so that its buffers are allocated once: simdjson's best case.
void BM_SimdJsonDom(benchmark::State &state) {
  const std::string &json = GetDocs().json;
  const simdjson::padded_string padded(json);
  simdjson::dom::parser parser;
  for (auto _ : state) {
    simdjson::dom::element root;
    if (parser.parse(padded).get(root) != simdjson::SUCCESS) {
      state.SkipWithError("the JSON did not parse");
      break;
    }
    benchmark::DoNotOptimize(root);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(json.size()));
}

BENCHMARK(BM_SnkText)->Unit(benchmark::kMillisecond)->MinTime(0.5);
BENCHMARK(BM_SnkTextPortable)->Unit(benchmark::kMillisecond)->MinTime(0.5);
BENCHMARK_TEMPLATE(BM_RapidJsonDom, rapidjson::kParseDefaultFlags)->Unit(benchmark::kMillisecond)->MinTime(0.5);
BENCHMARK_TEMPLATE(BM_RapidJsonDom, rapidjson::kParseFullPrecisionFlag)->Unit(benchmark::kMillisecond)->MinTime(0.5);
BENCHMARK(BM_SimdJsonDom)->Unit(benchmark::kMillisecond)->MinTime(0.5);
BENCHMARK(BM_SnkBinary)->Unit(benchmark::kMillisecond)->MinTime(0.5);

// Keeps each benchmark's bytes per second and time per iteration, round by round (a round is a
// repetition; a run without repetitions is round 0). Shows only the aggregates when there are
// repetitions, so that the rounds' lines do not bury them.
class RoundsReporter : public benchmark::ConsoleReporter {
 public:
  struct Result {
    double bytesPerSec = 0;
    double msPerIter = 0;
  };

  void ReportRuns(const std::vector<Run> &runs) override {
    std::vector<Run> shown;
    for (const Run &run : runs) {
      if (run.run_type == Run::RT_Aggregate || run.repetitions <= 1) shown.push_back(run);
      if (run.error_occurred || run.run_type != Run::RT_Iteration) continue;
      const auto rate = run.counters.find("bytes_per_second");
      if (rate == run.counters.end()) continue;
      const int round = run.repetition_index < 0 ? 0 : static_cast<int>(run.repetition_index);
      Result &result = m_rounds[run.run_name.function_name + run.run_name.args][round];
      result.bytesPerSec = rate->second.value;
      result.msPerIter = run.GetAdjustedRealTime();
    }
    if (!shown.empty()) ConsoleReporter::ReportRuns(shown);
  }

  // By benchmark name, then by round.
  std::map<std::string, std::map<int, Result>> m_rounds;
};

struct Spread {
  double median = 0, min = 0, max = 0;
  int cnt = 0;
};

Spread SpreadOf(std::vector<double> values) {
  Spread spread;
  spread.cnt = static_cast<int>(values.size());
  if (values.empty()) return spread;
  std::sort(values.begin(), values.end());
  const std::size_t mid = values.size() / 2;
  spread.median = values.size() % 2 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
  spread.min = values.front();
  spread.max = values.back();
  return spread;
}

// The ratio of two benchmarks' bytes per second in each round that both ran.
std::vector<double> RoundRatios(const std::map<int, RoundsReporter::Result> &num,
                                const std::map<int, RoundsReporter::Result> &den) {
  std::vector<double> ratios;
  for (const auto &round : num) {
    const auto other = den.find(round.first);
    if (other != den.end() && other->second.bytesPerSec > 0 && round.second.bytesPerSec > 0)
      ratios.push_back(round.second.bytesPerSec / other->second.bytesPerSec);
  }
  return ratios;
}

std::vector<double> Rates(const std::map<int, RoundsReporter::Result> &rounds) {
  std::vector<double> rates;
  for (const auto &round : rounds) rates.push_back(round.second.bytesPerSec / 1e6);
  return rates;
}

// Pins the process to the core it runs on, unless it is pinned already; answers the core, or -1.
int PinToOneCore() {
#if defined(__linux__)
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) != 0) return -1;
  if (CPU_COUNT(&set) == 1) {
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
      if (CPU_ISSET(cpu, &set)) return cpu;
  }
  const int cpu = sched_getcpu();
  if (cpu < 0) return -1;
  CPU_ZERO(&set);
  CPU_SET(cpu, &set);
  return sched_setaffinity(0, sizeof set, &set) == 0 ? cpu : -1;
#else
  return -1;
#endif
}

int CoreCount() {
#if defined(__linux__)
  return static_cast<int>(sysconf(_SC_NPROCESSORS_ONLN));
#else
  return 0;
#endif
}

// Counts what the tree takes, through the host's allocation pointers.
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

// Makes every chunk, field and string of the tree, as a command that walks or writes it does.
void Materialise(const qvx_CUtilSnkChunk *chunk) {
  for (int f = 0; f < chunk->GetFieldCnt(); ++f) {
    const qvx_CUtilSnkField *field = chunk->GetFieldAt(f);
    field->GetStrArray();
    for (int c = 0; c < field->GetChunkCnt(); ++c) Materialise(field->GetChunkAt(c));
  }
}

void PrintMemory(const char *what, const std::string &doc) {
  const qvx_TSysNewFunc oldNew = qvx_SysNewFunc, oldNewArray = qvx_SysNewArrayFunc;
  const qvx_TSysDeleteFunc oldDelete = qvx_SysDeleteFunc, oldDeleteArray = qvx_SysDeleteArrayFunc;
  qvx_SysNewFunc = qvx_SysNewArrayFunc = CountingNew;
  qvx_SysDeleteFunc = qvx_SysDeleteArrayFunc = CountingDelete;
  g_allocCnt = g_liveBytes = g_peakBytes = 0;
  std::int64_t readBytes = 0, readAllocs = 0, madeBytes = 0;
  {
    qvx_CUtilPtr<qvx_CUtilSnkChunk> tree =
        qvx_CUtilSnkWork::ReadMem(nullptr, "bench", doc.data(), static_cast<int>(doc.size()), false, nullptr);
    if (!tree) std::abort();
    readBytes = g_liveBytes;
    readAllocs = g_allocCnt;
    Materialise(tree.Get());
    madeBytes = g_liveBytes;
  }
  qvx_SysNewFunc = oldNew;
  qvx_SysNewArrayFunc = oldNewArray;
  qvx_SysDeleteFunc = oldDelete;
  qvx_SysDeleteArrayFunc = oldDeleteArray;
  const double size = static_cast<double>(doc.size());
  std::printf("%-30s %7.2f MB  read: %6.2f per byte in %lld allocations; every object made: %6.2f per byte; peak %6.2f\n",
              what, size / 1e6, readBytes / size, static_cast<long long>(readAllocs), madeBytes / size,
              g_peakBytes / size);
}

std::string ManyOneIntFields(int cnt) {
  std::string doc;
  for (int i = 0; i < cnt; ++i) doc += "f" + std::to_string(i) + " = " + std::to_string(i % 10) + "\n";
  return doc;
}

std::string OneFieldOfInts(int cnt) {
  std::string doc = "a =";
  for (int i = 0; i < cnt; ++i) {
    doc += ' ';
    doc += static_cast<char>('0' + i % 10);
  }
  doc += '\n';
  return doc;
}

void PrintGoal(const char *what, const std::vector<double> &ratios, double medianGoal, double minGoal) {
  const Spread spread = SpreadOf(ratios);
  if (spread.cnt == 0) return;
  std::printf("%-36s median %5.2f, spread %5.2f to %5.2f over %d rounds (goal: median %.2f or more", what,
              spread.median, spread.min, spread.max, spread.cnt, medianGoal);
  if (minGoal > 0) std::printf(", no round below %.2f", minGoal);
  const bool met = spread.median >= medianGoal && (minGoal <= 0 || spread.min >= minGoal);
  std::printf("): %s\n", met ? "met" : "NOT met");
}

}  // namespace

int main(int argc, char **argv) {
  // Rounds unless the command line says otherwise: nine repetitions in random order.
  std::vector<char *> args(argv, argv + argc);
  bool repetitionsGiven = false;
  for (int i = 1; i < argc; ++i)
    if (std::strncmp(argv[i], "--benchmark_repetitions", 23) == 0) repetitionsGiven = true;
  static char repetitions[] = "--benchmark_repetitions=9";
  static char interleave[] = "--benchmark_enable_random_interleaving=true";
  if (!repetitionsGiven) {
    args.push_back(repetitions);
    args.push_back(interleave);
  }
  int argCnt = static_cast<int>(args.size());
  benchmark::Initialize(&argCnt, args.data());
  if (benchmark::ReportUnrecognizedArguments(argCnt, args.data())) return 1;

  const int cpu = PinToOneCore();
  const Docs &docs = GetDocs();
  std::printf("documents: snk text %.2f MB, JSON %.2f MB, snk binary %.2f MB\n", docs.text.size() / 1e6,
              docs.json.size() / 1e6, docs.binary.size() / 1e6);
  if (cpu >= 0)
    std::printf("pinned to core %d of %d\n", cpu, CoreCount());
  else
    std::printf("not pinned (%d cores)\n", CoreCount());
  RoundsReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();

  std::map<std::string, std::map<int, RoundsReporter::Result>> &rounds = reporter.m_rounds;
  const auto &text = rounds["BM_SnkText"];
  const auto &portable = rounds["BM_SnkTextPortable"];
  const auto &rapid = rounds["BM_RapidJsonDom<rapidjson::kParseDefaultFlags>"];
  const auto &rapidFull = rounds["BM_RapidJsonDom<rapidjson::kParseFullPrecisionFlag>"];
  const auto &simd = rounds["BM_SimdJsonDom"];
  const auto &binary = rounds["BM_SnkBinary"];

  std::printf("\nMB/s, median and spread of the rounds:\n");
  const struct {
    const char *name;
    const std::map<int, RoundsReporter::Result> *rounds;
  } rows[] = {{"snk text", &text},
              {"snk text, portable path", &portable},
              {"RapidJSON DOM", &rapid},
              {"RapidJSON DOM, full precision", &rapidFull},
              {"simdjson DOM (parser reused)", &simd},
              {"snk binary", &binary}};
  for (const auto &row : rows) {
    const Spread spread = SpreadOf(Rates(*row.rounds));
    if (spread.cnt > 0)
      std::printf("  %-32s %7.0f  (%.0f to %.0f)\n", row.name, spread.median, spread.min, spread.max);
  }
  std::printf("\nratios of MB/s, round by round:\n");
  PrintGoal("snk text / RapidJSON DOM", RoundRatios(text, rapid), 1.5, 1.3);
  PrintGoal("snk text / simdjson DOM", RoundRatios(text, simd), 0.8, 0);
  PrintGoal("snk binary / snk text", RoundRatios(binary, text), 3.0, 0);
  const Spread full = SpreadOf(RoundRatios(text, rapidFull));
  if (full.cnt > 0)
    std::printf("%-36s median %5.2f, spread %5.2f to %5.2f (the snk reader's floats are always correctly rounded)\n",
                "snk text / RapidJSON, full precision", full.median, full.min, full.max);
  const Spread paths = SpreadOf(RoundRatios(text, portable));
  if (paths.cnt > 0)
    std::printf("%-36s median %5.2f, spread %5.2f to %5.2f\n", "snk text SSE2 / portable path", paths.median,
                paths.min, paths.max);

  std::printf("\nbytes allocated per byte of the document:\n");
  PrintMemory("snk text", docs.text);
  PrintMemory("snk binary", docs.binary);
  PrintMemory("a million one-int fields", ManyOneIntFields(1000000));
  PrintMemory("one field of ten million ints", OneFieldOfInts(10000000));
  return 0;
}
