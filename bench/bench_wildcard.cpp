// qvx_CUtilWildcard::IsMatching side by side with the C library's fnmatch (C locale, no
// flags, so case-sensitive and with '/' unspecial: less work than ours) on the patterns and
// paths an editor sees: whole paths of 30 to 100 characters, most of them not matching.
// Both matchers must agree on how many paths match, or the run fails. After the runs the
// program prints each comparison as a ratio, and for patterns that make backtracking
// matchers blow up, how the time per text byte changes from 1,000 to 100,000 bytes (1.0 is
// linear; fnmatch is left out there, as it would not finish).

#include <benchmark/benchmark.h>
#include <fnmatch.h>

#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "quorvex_util/util_wildcard.h"

namespace {

// Paths in lower case, so that our case-blind answer equals fnmatch's case-sensitive one.
std::vector<std::string> MakePaths() {
  const char *roots[] = {"c:/", "d:/work/", "/home/artist/", "textures/", "e:/projects/quorvex_demo/"};
  const char *folders[] = {"assets/textures/stone/", "assets/meshes/props/", "characters/hero/", "wood/",
                           "levels/forest/", "assets/textures/", "sound/ambient/", "vehicles/truck/lods/"};
  const char *names[] = {"wall_01", "hero_lod2", "tree_lod3", "crate", "rock_big_lod0", "door_frame",
                         "bark_normal", "engine_loop", "truck_lod1_broken"};
  const char *exts[] = {".png", ".mesh", ".mdl", ".snk", ".tga", ".wav", ".png", ".snk"};
  std::vector<std::string> paths;
  std::uint32_t seed = 12345;
  const auto next = [&seed](std::uint32_t range) {
    seed = seed * 1664525u + 1013904223u;
    return (seed >> 8) % range;
  };
  while (paths.size() < 256) {
    std::string path = roots[next(5)];
    path += folders[next(8)];
    if (next(2)) path += folders[next(8)];
    path += names[next(9)];
    path += exts[next(8)];
    if (path.size() >= 30 && path.size() <= 100) paths.push_back(path);
  }
  return paths;
}

const std::vector<std::string> &Paths() {
  static const std::vector<std::string> paths = MakePaths();
  return paths;
}

struct PathCase {
  const char *name;
  const char *pattern;
};
const PathCase kPathCases[] = {
    {"suffix", "*.mesh"},
    {"folders", "textures/*/*.png"},
    {"lod_set", "*_lod[0-9].mdl"},
};

// How many paths matched, per matcher and case, to check that both agree.
std::map<std::string, std::int64_t> g_matchCnt;

void BM_QvxPaths(benchmark::State &state, const PathCase &c) {
  std::vector<qvx_CUtilStr> paths;
  for (const std::string &path : Paths()) paths.emplace_back(path.c_str());
  const qvx_CUtilStr pattern(c.pattern);
  const qvx_CUtilStr info("bench");
  std::int64_t matched = 0;
  for (auto _ : state) {
    matched = 0;
    for (const qvx_CUtilStr &path : paths) matched += qvx_CUtilWildcard::IsMatching(nullptr, info, pattern, path);
    benchmark::DoNotOptimize(matched);
  }
  g_matchCnt[std::string("qvx/") + c.name] = matched;
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(paths.size()));
  state.counters["matched"] = static_cast<double>(matched);
}

void BM_FnmatchPaths(benchmark::State &state, const PathCase &c) {
  const std::vector<std::string> &paths = Paths();
  std::int64_t matched = 0;
  for (auto _ : state) {
    matched = 0;
    for (const std::string &path : paths) matched += fnmatch(c.pattern, path.c_str(), 0) == 0;
    benchmark::DoNotOptimize(matched);
  }
  g_matchCnt[std::string("fnmatch/") + c.name] = matched;
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(paths.size()));
  state.counters["matched"] = static_cast<double>(matched);
}

struct TextCase {
  const char *name;
  const char *pattern;
};
const TextCase kTextCases[] = {
    {"stars_then_b", "a*a*a*a*a*a*a*b"},
    {"stars_open_end", "*a*a*a*a*a*a*a*b*"},
    {"long_piece", "*aaaaaaaaaaaaaaab*"},
};

void BM_QvxPathological(benchmark::State &state, const TextCase &c) {
  const qvx_CUtilStr text(std::string(static_cast<std::size_t>(state.range(0)), 'a').c_str());
  const qvx_CUtilStr pattern(c.pattern);
  for (auto _ : state) benchmark::DoNotOptimize(qvx_CUtilWildcard::IsMatching(nullptr, "bench", pattern, text));
  state.SetBytesProcessed(state.iterations() * state.range(0));
}

// Keeps the seconds per iteration of every benchmark, by name, for the ratios: the median of
// its repetitions when it has them.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run> &runs) override {
    for (const Run &run : runs) {
      if (run.run_type == Run::RT_Aggregate && run.aggregate_name != "median") continue;
      const std::string &args = run.run_name.args;
      m_seconds[run.run_name.function_name + (args.empty() ? "" : "/" + args)] =
          run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
    }
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> m_seconds;
};

// Each benchmark is run five times and reported by its median, which other work on the
// machine disturbs less than a single run.
benchmark::internal::Benchmark *Repeated(benchmark::internal::Benchmark *bench) {
  return bench->Repetitions(5)->ReportAggregatesOnly(true)->MinTime(0.1);
}

}  // namespace

int main(int argc, char **argv) {
  for (const PathCase &c : kPathCases) {
    Repeated(benchmark::RegisterBenchmark((std::string("paths/qvx/") + c.name).c_str(), BM_QvxPaths, c));
    Repeated(benchmark::RegisterBenchmark((std::string("paths/fnmatch/") + c.name).c_str(), BM_FnmatchPaths, c));
  }
  for (const TextCase &c : kTextCases)
    Repeated(benchmark::RegisterBenchmark((std::string("pathological/qvx/") + c.name).c_str(), BM_QvxPathological, c)
                 ->Arg(1000)
                 ->Arg(100000));
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();

  int status = 0;
  const double pathCnt = static_cast<double>(Paths().size());
  std::printf("\nTime per match, qvx against fnmatch (goal: at most 0.50):\n");
  for (const PathCase &c : kPathCases) {
    const std::string qvx = std::string("paths/qvx/") + c.name;
    const std::string fn = std::string("paths/fnmatch/") + c.name;
    if (!reporter.m_seconds.count(qvx) || !reporter.m_seconds.count(fn)) continue;
    const double qvxNs = reporter.m_seconds[qvx] / pathCnt * 1e9;
    const double fnNs = reporter.m_seconds[fn] / pathCnt * 1e9;
    const std::int64_t qvxCnt = g_matchCnt[std::string("qvx/") + c.name];
    const std::int64_t fnCnt = g_matchCnt[std::string("fnmatch/") + c.name];
    std::printf("  %-18s %-9s %6.1f ns against %6.1f ns: ratio %.2f  (%lld and %lld of %d paths match)\n",
                c.pattern, c.name, qvxNs, fnNs, qvxNs / fnNs, static_cast<long long>(qvxCnt),
                static_cast<long long>(fnCnt), static_cast<int>(pathCnt));
    if (qvxCnt != fnCnt) {
      std::printf("    error: the matchers disagree\n");
      status = 1;
    }
  }
  std::printf("\nTime per text byte, 100,000 'a's against 1,000 (1.0 is linear, below is better):\n");
  for (const TextCase &c : kTextCases) {
    const std::string base = std::string("pathological/qvx/") + c.name;
    const std::string small = base + "/1000";
    const std::string large = base + "/100000";
    if (!reporter.m_seconds.count(small) || !reporter.m_seconds.count(large)) continue;
    const double smallNs = reporter.m_seconds[small] / 1000 * 1e9;
    const double largeNs = reporter.m_seconds[large] / 100000 * 1e9;
    std::printf("  %-18s %.3f ns/byte at 1,000, %.3f ns/byte at 100,000: ratio %.2f\n", c.pattern, smallNs, largeNs,
                largeNs / smallNs);
  }
  return status;
}
