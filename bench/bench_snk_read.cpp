// Reading snk documents: the text reader side by side with two DOM parsers of the same tree
// written as JSON, RapidJSON's (the peer) and simdjson's (the ceiling, its parser reused as its
// authors advise), and the binary reader beside the text reader. The tree (about 16 MB of text)
// is generated here: assets with names, kinds, ids, positions, bounds, weights, index lists,
// tags, levels of detail and materials, so many ints, floats and strings. Each timed iteration
// reads the whole document into a tree and frees it again, as a DOM parse does.
//
// Google Benchmark runs each reader first. The machine may be shared, so the goals' figures come
// from rounds after that (--rounds=N, 9 unless given): in each round the readers take turns,
// seven timed reads each, and a reader's MB/s in the round is that of its median read; the ratios
// are taken round by round and printed with their median and spread. The
// program pins itself to the core it starts on (unless it is pinned already, as with taskset).
// The text reader runs twice: on its SSE2 path and on its portable one.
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
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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

// One read of each document by each reader; false when it fails. The rounds and the benchmarks
// below share them.
bool ReadSnkOnce(const std::string &doc) {
  qvx_CUtilPtr<qvx_CUtilSnkChunk> tree =
      qvx_CUtilSnkWork::ReadMem(nullptr, "bench", doc.data(), static_cast<int>(doc.size()), false, nullptr);
  benchmark::DoNotOptimize(tree.Get());
  return static_cast<bool>(tree);
}

// The text reader on its portable path; the switch is set back for whatever runs next.
bool ReadSnkPortableOnce(const std::string &doc) {
  qvx_CUtilSnkWork::SetTextSimd(false);
  const bool read = ReadSnkOnce(doc);
  qvx_CUtilSnkWork::SetTextSimd(true);
  return read;
}

template <unsigned flags>
bool ParseRapidJsonOnce(const std::string &json) {
  rapidjson::Document doc;
  doc.Parse<flags>(json.c_str(), json.size());
  benchmark::DoNotOptimize(&doc);
  return !doc.HasParseError();
}

// One parser for every parse, so that its buffers are allocated once: simdjson's best case.
bool ParseSimdJsonOnce(const simdjson::padded_string &json) {
  static simdjson::dom::parser parser;
  simdjson::dom::element root;
  const bool parsed = parser.parse(json).get(root) == simdjson::SUCCESS;
  benchmark::DoNotOptimize(root);
  return parsed;
}

const simdjson::padded_string &PaddedJson() {
  static const simdjson::padded_string padded(GetDocs().json);
  return padded;
}

template <class ReadOnce>
void Loop(benchmark::State &state, std::size_t bytes, ReadOnce &&readOnce) {
  for (auto _ : state) {
    if (!readOnce()) {
      state.SkipWithError("the document did not read");
      return;
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(bytes));
}

void BM_SnkText(benchmark::State &state) {
  Loop(state, GetDocs().text.size(), [] { return ReadSnkOnce(GetDocs().text); });
}
void BM_SnkTextPortable(benchmark::State &state) {
  Loop(state, GetDocs().text.size(), [] { return ReadSnkPortableOnce(GetDocs().text); });
}
void BM_SnkBinary(benchmark::State &state) {
  Loop(state, GetDocs().binary.size(), [] { return ReadSnkOnce(GetDocs().binary); });
}
template <unsigned flags>
void BM_RapidJsonDom(benchmark::State &state) {
  Loop(state, GetDocs().json.size(), [] { return ParseRapidJsonOnce<flags>(GetDocs().json); });
}
void BM_SimdJsonDom(benchmark::State &state) {
  Loop(state, GetDocs().json.size(), [] { return ParseSimdJsonOnce(PaddedJson()); });
}

BENCHMARK(BM_SnkText)->Unit(benchmark::kMillisecond)->MinTime(0.5);
BENCHMARK(BM_SnkTextPortable)->Unit(benchmark::kMillisecond)->MinTime(0.5);
BENCHMARK_TEMPLATE(BM_RapidJsonDom, rapidjson::kParseDefaultFlags)->Unit(benchmark::kMillisecond)->MinTime(0.5);
BENCHMARK_TEMPLATE(BM_RapidJsonDom, rapidjson::kParseFullPrecisionFlag)->Unit(benchmark::kMillisecond)->MinTime(0.5);
BENCHMARK(BM_SimdJsonDom)->Unit(benchmark::kMillisecond)->MinTime(0.5);
BENCHMARK(BM_SnkBinary)->Unit(benchmark::kMillisecond)->MinTime(0.5);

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

// The contenders of the rounds: each round times every contender in turn, one read at a time,
// several times over (the order turning each time), and takes each one's MB/s from its median
// read. So a round's contenders share the machine's load of that moment, and a neighbour's burst
// of work slows a few reads, not a round's figure. Each timed read follows an untimed one by the
// same contender, so that it finds the heap as it leaves it, as in a run of its own, not as the
// other program left it.
struct Contender {
  const char *name;
  std::size_t bytes;
  bool (*readOnce)();
  std::vector<double> mbPerSec;  // by round
};

void RunRounds(std::vector<Contender> &contenders, int rounds, int readsPerRound) {
  const std::size_t cnt = contenders.size();
  for (Contender &contender : contenders)
    if (!contender.readOnce()) std::abort();  // a warm-up, and the proof that it reads
  for (int round = 0; round < rounds; ++round) {
    std::vector<std::vector<double>> seconds(cnt);
    for (int read = 0; read < readsPerRound; ++read) {
      for (std::size_t k = 0; k < cnt; ++k) {
        const std::size_t c = (k + static_cast<std::size_t>(read)) % cnt;
        if (!contenders[c].readOnce()) std::abort();
        const auto start = std::chrono::steady_clock::now();
        if (!contenders[c].readOnce()) std::abort();
        seconds[c].push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
      }
    }
    for (std::size_t c = 0; c < cnt; ++c) {
      std::vector<double> &times = seconds[c];
      std::nth_element(times.begin(), times.begin() + times.size() / 2, times.end());
      contenders[c].mbPerSec.push_back(static_cast<double>(contenders[c].bytes) / times[times.size() / 2] / 1e6);
    }
  }
}

// The ratio of two contenders' MB/s in each round.
std::vector<double> RoundRatios(const Contender &num, const Contender &den) {
  std::vector<double> ratios;
  for (std::size_t r = 0; r < num.mbPerSec.size() && r < den.mbPerSec.size(); ++r)
    ratios.push_back(num.mbPerSec[r] / den.mbPerSec[r]);
  return ratios;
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
  // --rounds=N (9 unless given) for the rounds; the rest is Google Benchmark's.
  int rounds = 9;
  std::vector<char *> args;
  for (int i = 0; i < argc; ++i) {
    if (std::strncmp(argv[i], "--rounds=", 9) == 0)
      rounds = std::max(1, std::atoi(argv[i] + 9));
    else
      args.push_back(argv[i]);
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
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();

  const bool simd = qvx_CUtilSnkWork::SetTextSimd(true);
  std::vector<Contender> contenders = {
      {"snk text", docs.text.size(), [] { return ReadSnkOnce(GetDocs().text); }, {}},
      {"snk text, portable path", docs.text.size(), [] { return ReadSnkPortableOnce(GetDocs().text); }, {}},
      {"RapidJSON DOM", docs.json.size(), [] { return ParseRapidJsonOnce<rapidjson::kParseDefaultFlags>(GetDocs().json); }, {}},
      {"RapidJSON DOM, full precision", docs.json.size(),
       [] { return ParseRapidJsonOnce<rapidjson::kParseFullPrecisionFlag>(GetDocs().json); }, {}},
      {"simdjson DOM (parser reused)", docs.json.size(), [] { return ParseSimdJsonOnce(PaddedJson()); }, {}},
      {"snk binary", docs.binary.size(), [] { return ReadSnkOnce(GetDocs().binary); }, {}}};
  if (!simd) contenders.erase(contenders.begin() + 1);  // the portable path is the only one
  RunRounds(contenders, rounds, 7);
  auto find = [&contenders](const char *name) -> const Contender & {
    for (const Contender &contender : contenders)
      if (std::strcmp(contender.name, name) == 0) return contender;
    std::abort();
  };
  const Contender &text = find("snk text");

  std::printf("\n%d rounds of 7 reads by each in turn, MB/s of each round's median read: median of the rounds (spread)\n",
              rounds);
  for (const Contender &contender : contenders) {
    const Spread spread = SpreadOf(contender.mbPerSec);
    std::printf("  %-32s %7.0f  (%.0f to %.0f)\n", contender.name, spread.median, spread.min, spread.max);
  }
  std::printf("\nratios of MB/s, round by round:\n");
  PrintGoal("snk text / RapidJSON DOM", RoundRatios(text, find("RapidJSON DOM")), 1.5, 1.3);
  PrintGoal("snk text / simdjson DOM", RoundRatios(text, find("simdjson DOM (parser reused)")), 0.8, 0);
  PrintGoal("snk binary / snk text", RoundRatios(find("snk binary"), text), 3.0, 0);
  const Spread full = SpreadOf(RoundRatios(text, find("RapidJSON DOM, full precision")));
  std::printf("%-36s median %5.2f, spread %5.2f to %5.2f (the snk reader's floats are always correctly rounded)\n",
              "snk text / RapidJSON, full precision", full.median, full.min, full.max);
  if (simd) {
    const Spread paths = SpreadOf(RoundRatios(text, find("snk text, portable path")));
    std::printf("%-36s median %5.2f, spread %5.2f to %5.2f\n", "snk text SSE2 / portable path", paths.median,
                paths.min, paths.max);
  }

  std::printf("\nbytes allocated per byte of the document:\n");
  PrintMemory("snk text", docs.text);
  PrintMemory("snk binary", docs.binary);
  PrintMemory("a million one-int fields", ManyOneIntFields(1000000));
  PrintMemory("one field of ten million ints", OneFieldOfInts(10000000));
  return 0;
}
