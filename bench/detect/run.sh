#!/usr/bin/env bash
# Times `qvx-ilk detect` on a generated tree against what the machine can do and against
# libmagic, and prints every ratio that detection's goals name, in one run (the snk readers' own
# ratios last, from bench_snk_read, which pins itself to one core):
#   bash bench/detect/run.sh [COUNT]          (COUNT: 100000 files by default; 1000000 for the large tree)
#   ROUNDS=7 bash bench/detect/run.sh         (rounds of every timing; 5 by default)
# Builds what it needs (the `bench` preset) and makes the tree once (build/bench/detect_tree_COUNT,
# inside this repository's work tree, so that its .gitignore files count: one of 50 patterns at
# the top and in every tenth folder) and the configuration of 104 kinds (the example's 13, eight
# times over: gen_kinds.cpp).
#
# Timed, in turns, every round, after a read of the whole tree has warmed the page cache: the
# floors (a walk of the tree; a walk that reads every file whole, on one thread and on every
# core), detect on one thread (-j 1) and on every core (the default), detect -j 1 with the 104
# kinds and with --no-ignore, and the peak memory of detect on the whole tree and on a tenth of it.
# `file --mime-type` (one process per 1000 files, through xargs) runs on a sample of 10000 files
# of the tree, which tells its files per second as well as the whole would, in a fraction of the
# time. Each figure is the median of the rounds, with the smallest and largest beside it: the
# machine is shared, and its load moves every figure (the load average is printed at the start
# and the end). detect's times are its own scan times; the configuration's load is apart.
set -euo pipefail
cd "$(dirname "$0")/../.."
count=${1:-100000}
rounds=${ROUNDS:-5}
cores=$(nproc)

# Warnings stay warnings here: the optimiser finds some that the regular builds do not, and a
# timing run need not stop for them (the regular presets keep them errors).
cmake --preset bench -DQVX_WERROR=OFF >/dev/null
cmake --build --preset bench -j"$cores" --target qvx-ilk gen_tree gen_kinds floor_walk floor_read bench_snk_read \
  >build/bench/detect_build.log 2>&1 || { cat build/bench/detect_build.log; exit 1; }
bin=build/bench/bin
tree=build/bench/detect_tree_$count
if [[ ! -f $tree.done || ! -f $tree/.gitignore ]]; then
  rm -rf "$tree"
  "$bin/gen_tree" "$tree" "$count" --gitignore
  touch "$tree.done"
fi
kinds=build/bench/kinds_104.snk
"$bin/gen_kinds" examples/editor/qvx-ilk.snk 8 "$kinds" >/dev/null
tenth=$tree/region_0
sample=build/bench/detect_sample_$count
find "$tree" -type f ! -name .gitignore | sort | awk -v step=$((count / 10000 > 0 ? count / 10000 : 1)) 'NR % step == 0' >"$sample"
ilk=("$bin/qvx-ilk" --config examples/editor/qvx-ilk.snk --root "$tree")
ilk104=("$bin/qvx-ilk" --config "$kinds" --root "$tree")
load_before=$(cut -d' ' -f1-3 /proc/loadavg)
"$bin/floor_read" "$tree" >/dev/null

# The scan time from detect's summary, the first line of its error stream (read whole: detect
# writes on after it, and a reader that stops early would kill it with SIGPIPE under pipefail).
scan() {
  local errors
  errors=$("$@" 2>&1 >/dev/null)
  sed -E 's/.*scanned in ([0-9.]+) s.*/\1/' <<<"${errors%%$'\n'*}"
}
seconds() { awk '{print $(NF-1)}'; }
# Peak resident memory of a command in MB (the kernel's count).
peak() { /usr/bin/time -f %M -o build/bench/detect_peak.txt "$@" >/dev/null 2>&1; awk '{printf "%.1f", $1 / 1024}' build/bench/detect_peak.txt; }

walk=() read1=() readall=() j1=() jall=() k104=() noignore=() magic=()
mem1=() memall=() mem1tenth=() memalltenth=()
# Each figure's run of a round, the single-thread ones first, then those on every core: a run on
# every core leaves the next few single-thread runs of this machine slower. The runs that a ratio
# compares follow each other (the read floor and detect's three on one thread; the floor and
# detect on every core), and every group's order turns by one each round, so that no run always
# follows the same other.
compared=(t_read1 t_j1 t_k104 t_noignore)
t_compared() { for ((c = 0; c < ${#compared[@]}; ++c)); do "${compared[(c + round) % ${#compared[@]}]}"; done; }
one_thread=(t_walk t_compared t_mem1 t_mem1tenth t_magic)
every_core=(t_readall t_jall t_memall t_memalltenth)
t_walk() { walk+=("$("$bin/floor_walk" "$tree" | seconds)"); }
t_read1() { read1+=("$("$bin/floor_read" "$tree" 1 | seconds)"); }
t_j1() { j1+=("$(scan "${ilk[@]}" detect -j 1 "$tree")"); }
t_k104() { k104+=("$(scan "${ilk104[@]}" detect -j 1 "$tree")"); }
t_noignore() { noignore+=("$(scan "${ilk[@]}" detect -j 1 --no-ignore "$tree")"); }
t_mem1() { mem1+=("$(peak "${ilk[@]}" detect -j 1 "$tree")"); }
t_mem1tenth() { mem1tenth+=("$(peak "${ilk[@]}" detect -j 1 "$tenth")"); }
t_magic() {
  local start end
  start=$(date +%s.%N)
  xargs -d '\n' -n 1000 file --mime-type <"$sample" >/dev/null
  end=$(date +%s.%N)
  magic+=("$(awk -v a="$start" -v b="$end" -v n="$(wc -l <"$sample")" 'BEGIN { printf "%.1f", n / (b - a) }')")
}
t_readall() { readall+=("$("$bin/floor_read" "$tree" 0 | seconds)"); }
t_jall() { jall+=("$(scan "${ilk[@]}" detect "$tree")"); }
t_memall() { memall+=("$(peak "${ilk[@]}" detect "$tree")"); }
t_memalltenth() { memalltenth+=("$(peak "${ilk[@]}" detect "$tenth")"); }
for ((round = 0; round < rounds; ++round)); do
  for group in one_thread every_core; do
    declare -n tasks=$group
    for ((i = 0; i < ${#tasks[@]}; ++i)); do "${tasks[(i + round) % ${#tasks[@]}]}"; done
  done
done
load_after=$(cut -d' ' -f1-3 /proc/loadavg)

# One line per figure: NAME=v1,v2,... for awk, which takes medians, spreads and ratios.
join() { local IFS=,; echo "$*"; }
awk -v n="$count" -v cores="$cores" -v rounds="$rounds" -v before="$load_before" -v after="$load_after" \
    -v sampled="$(wc -l <"$sample")" \
    -v walk="$(join "${walk[@]}")" -v read1="$(join "${read1[@]}")" -v readall="$(join "${readall[@]}")" \
    -v j1="$(join "${j1[@]}")" -v jall="$(join "${jall[@]}")" -v k104="$(join "${k104[@]}")" \
    -v noignore="$(join "${noignore[@]}")" -v magic="$(join "${magic[@]}")" \
    -v mem1="$(join "${mem1[@]}")" -v memall="$(join "${memall[@]}")" \
    -v mem1tenth="$(join "${mem1tenth[@]}")" -v memalltenth="$(join "${memalltenth[@]}")" '
function load(text, values,    cnt) { cnt = split(text, values, ","); return cnt }
function sort(values, cnt,    i, j, v) {
  for (i = 2; i <= cnt; ++i) { v = values[i]; for (j = i - 1; j >= 1 && values[j] > v; --j) values[j + 1] = values[j]; values[j + 1] = v }
}
function median(values, cnt,    copy, i) {
  for (i = 1; i <= cnt; ++i) copy[i] = values[i]
  sort(copy, cnt)
  return cnt % 2 ? copy[(cnt + 1) / 2] : (copy[cnt / 2] + copy[cnt / 2 + 1]) / 2
}
function least(values, cnt,    i, m) { m = values[1]; for (i = 2; i <= cnt; ++i) if (values[i] < m) m = values[i]; return m }
function most(values, cnt,    i, m) { m = values[1]; for (i = 2; i <= cnt; ++i) if (values[i] > m) m = values[i]; return m }
function timing(name, text,    values, cnt, m) {
  cnt = load(text, values); m = median(values, cnt)
  printf "%-44s %8.3f  %6.3f to %6.3f  %10.0f\n", name, m, least(values, cnt), most(values, cnt), n / m
  return m
}
# Per round: a over b (or b over a when inverse), then the median and the spread of those.
function ratio(name, atext, btext, goal, good, inverse,    a, b, cnt, r, i, m, verdict) {
  cnt = load(atext, a); load(btext, b)
  for (i = 1; i <= cnt; ++i) r[i] = inverse ? b[i] / a[i] : a[i] / b[i]
  m = median(r, cnt)
  verdict = (good == "max" ? m <= goal : m >= goal) ? "met" : "not met"
  printf "  %-48s %7.3f  (%.2f to %.2f)   %s %s: %s\n", name, m, least(r, cnt), most(r, cnt), good == "max" ? "at most" : "at least", goal, verdict
}
BEGIN {
  printf "files: %d; cores: %d; %d rounds; load average %s at the start, %s at the end\n", n, cores, rounds, before, after
  printf "%-44s %8s  %16s  %10s\n", "", "seconds", "spread", "files/s"
  timing("floor: walk only", walk)
  timing("floor: walk and read every file, one thread", read1)
  timing("floor: the same on every core (" cores " threads)", readall)
  timing("qvx-ilk detect -j 1", j1)
  timing("qvx-ilk detect, every core (" cores " jobs)", jall)
  timing("qvx-ilk detect -j 1, 104 kinds", k104)
  timing("qvx-ilk detect -j 1 --no-ignore", noignore)
  cnt = load(magic, mg)
  printf "%-44s %8s  %6.0f to %6.0f  %10.0f   (a sample of %d files)\n", "file --mime-type (libmagic)", "", least(mg, cnt), most(mg, cnt), median(mg, cnt), sampled
  # detect against file: the files per second of detect over those of file, per round.
  cnt = load(j1, a); load(jall, b)
  for (i = 1; i <= cnt; ++i) { fj1[i] = n / a[i] / mg[i]; fjall[i] = n / b[i] / mg[i] }
  printf "ratios, per round: the median (the smallest and largest)\n"
  ratio("detect -j 1 / read floor, one thread", j1, read1, 1.3, "max", 0)
  ratio("detect on every core / read floor on every core", jall, readall, 1.5, "max", 0)
  m = median(fj1, cnt)
  printf "  %-48s %7.1f  (%.1f to %.1f)   at least 200: %s\n", "detect -j 1 against file, files/s", m, least(fj1, cnt), most(fj1, cnt), (m >= 200 ? "met" : "not met")
  m = median(fjall, cnt)
  printf "  %-48s %7.1f  (%.1f to %.1f)   at least 500 on 8 cores or more: %s\n", "detect on every core against file, files/s", m, least(fjall, cnt), most(fjall, cnt), (cores < 8 ? "fewer than 8 cores" : (m >= 500 ? "met" : "not met"))
  if (cores < 8) {
    for (i = 1; i <= cnt; ++i) pc[i] = fjall[i] / cores
    printf "  %-48s %7.1f  (%.1f to %.1f)   (fewer than 8 cores)\n", "  the same per core", median(pc, cnt), least(pc, cnt), most(pc, cnt)
  }
  ratio("104 kinds / 13 kinds, -j 1", k104, j1, 1.15, "max", 0)
  cnt = load(j1, a); load(noignore, b)
  for (i = 1; i <= cnt; ++i) ig[i] = 100 * (a[i] / b[i] - 1)
  m = median(ig, cnt)
  printf "  %-48s %+6.1f%%  (%+.1f%% to %+.1f%%)   at most +5%%: %s\n", "ignore rules, against --no-ignore", m, least(ig, cnt), most(ig, cnt), (m <= 5 ? "met" : "not met")
  cnt = load(mem1, a); load(mem1tenth, b); load(memall, c); load(memalltenth, d)
  printf "peak memory, MB (median): -j 1 %.1f on the tree, %.1f on a tenth of it; %d jobs %.1f and %.1f\n", median(a, cnt), median(b, cnt), cores, median(c, cnt), median(d, cnt)
  ratio("peak memory, whole tree / a tenth, -j 1", mem1, mem1tenth, 1.1, "max", 0)
  ratio("peak memory, whole tree / a tenth, every core", memall, memalltenth, 1.1, "max", 0)
}'

# The readers' ratios: the text reader against RapidJSON's and simdjson's DOM, binary against text.
echo "snk readers (bench_snk_read; docs/performance.md's Benchmarks tell how it measures):"
"$bin/bench_snk_read" 2>/dev/null | awk '/^ratios of MB\/s/ { on = 1; next } NF == 0 { on = 0 } on { print "  " $0 }'
