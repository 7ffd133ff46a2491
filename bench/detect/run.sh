#!/usr/bin/env bash
# Times `qvx-ilk detect` with the example's configuration on a generated tree, side by side with
# libmagic (`file --mime-type`, batched through xargs) and two floors: a walk of the tree, and a
# walk that reads every file whole. Builds what it needs (the `bench` preset) and makes the tree
# once (build/bench/detect_tree_COUNT, inside this repository's work tree, so that its
# .gitignore files count: one of 50 patterns at the top and in every tenth folder). Detect runs
# with the rules and with --no-ignore, for what the rules cost.
#   bash bench/detect/run.sh [COUNT]          (COUNT: 100000 files by default)
# The floors and detect run seven times each, in turns, after a read of the whole tree has warmed
# the page cache, and the best time counts (a shared machine's load only ever adds time); `file`
# runs once. The configuration's load is timed apart, by detect itself.
set -euo pipefail
cd "$(dirname "$0")/../.."
count=${1:-100000}

# Warnings stay warnings here: the optimiser finds some that the regular builds do not, and a
# timing run need not stop for them (the regular presets keep them errors).
cmake --preset bench -DQVX_WERROR=OFF >/dev/null
cmake --build --preset bench -j"$(nproc)" --target qvx-ilk gen_tree floor_walk floor_read >build/bench/detect_build.log 2>&1 ||
  { cat build/bench/detect_build.log; exit 1; }
bin=build/bench/bin
tree=build/bench/detect_tree_$count
if [[ ! -f $tree.done || ! -f $tree/.gitignore ]]; then
  rm -rf "$tree"
  "$bin/gen_tree" "$tree" "$count" --gitignore
  touch "$tree.done"
fi
ilk=("$bin/qvx-ilk" --config examples/editor/qvx-ilk.snk --root "$tree")
"$bin/floor_read" "$tree" >/dev/null

# best TIMES...: the smallest. No pipe into head: under pipefail, a producer that head has cut
# off dies of SIGPIPE and takes the script with it.
best() { printf '%s\n' "$@" | awk 'NR == 1 || $1 < min { min = $1 } END { print min }'; }

scanned() { sed -E 's/.*scanned in ([0-9.]+) s.*/\1/' <<<"$1"; }
walk=() read=() scan=() noignore=() cfg=()
for _ in 1 2 3 4 5 6 7; do
  walk+=("$("$bin/floor_walk" "$tree" | awk '{print $(NF-1)}')")
  read+=("$("$bin/floor_read" "$tree" | awk '{print $(NF-1)}')")
  # The whole error stream, then its first line (the summary): detect writes on after it.
  errors=$("${ilk[@]}" detect "$tree" 2>&1 >/dev/null)
  summary=${errors%%$'\n'*}
  scan+=("$(scanned "$summary")")
  cfg+=("$(sed -E 's/.*configuration loaded in ([0-9.]+) s.*/\1/' <<<"$summary")")
  errors=$("${ilk[@]}" detect --no-ignore "$tree" 2>&1 >/dev/null)
  noignore+=("$(scanned "${errors%%$'\n'*}")")
done
echo "detect: $summary"

start=$(date +%s.%N)
find "$tree" -type f -print0 | xargs -0 -n 1000 file --mime-type >/dev/null
end=$(date +%s.%N)
magic=$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.3f", b - a }')

awk -v n="$count" -v walk="$(best "${walk[@]}")" -v read="$(best "${read[@]}")" -v scan="$(best "${scan[@]}")" \
    -v cfg="$(best "${cfg[@]}")" -v magic="$magic" -v noignore="$(best "${noignore[@]}")" 'BEGIN {
  printf "%-34s %9s %13s\n", "files: " n, "seconds", "files/s"
  printf "%-34s %9.3f %13.0f\n", "floor: walk only", walk, n / walk
  printf "%-34s %9.3f %13.0f\n", "floor: walk and read every file", read, n / read
  printf "%-34s %9.3f %13.0f\n", "qvx-ilk detect", scan, n / scan
  printf "%-34s %9.3f %13.0f\n", "qvx-ilk detect --no-ignore", noignore, n / noignore
  printf "%-34s %9.3f %13.0f\n", "file --mime-type (libmagic)", magic, n / magic
  printf "configuration loaded in %.3f s (apart from the scan)\n", cfg
  printf "detect / file:       %6.1f times the files per second (goal: at least 50)\n", magic / scan
  printf "detect / read floor: %6.2f times the time (goal: at most 2)\n", scan / read
  printf "ignore rules:        %+6.1f%% of the time without them (goal: at most +5%%)\n", 100 * (scan / noignore - 1)
}'
