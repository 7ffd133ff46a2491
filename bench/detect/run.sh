#!/usr/bin/env bash
# Times `qvx-ilk detect` with the example's configuration on a generated tree, side by side with
# libmagic (`file --mime-type`, batched through xargs) and two floors: a walk of the tree, and a
# walk that reads every file whole. Builds what it needs (the `bench` preset) and makes the tree
# once (build/bench/detect_tree_COUNT).
#   bash bench/detect/run.sh [COUNT]          (COUNT: 100000 files by default)
# The floors and detect run five times each, in turns, after a read of the whole tree has warmed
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
if [[ ! -f $tree.done ]]; then
  rm -rf "$tree"
  "$bin/gen_tree" "$tree" "$count"
  touch "$tree.done"
fi
"$bin/floor_read" "$tree" >/dev/null

# best TIMES...: the smallest. No pipe into head: under pipefail, a producer that head has cut
# off dies of SIGPIPE and takes the script with it.
best() { printf '%s\n' "$@" | awk 'NR == 1 || $1 < min { min = $1 } END { print min }'; }

walk=() read=() scan=() cfg=()
for _ in 1 2 3 4 5; do
  walk+=("$("$bin/floor_walk" "$tree" | awk '{print $(NF-1)}')")
  read+=("$("$bin/floor_read" "$tree" | awk '{print $(NF-1)}')")
  # The whole error stream, then its first line (the summary): detect writes on after it.
  errors=$("$bin/qvx-ilk" detect "$tree" 2>&1 >/dev/null)
  summary=${errors%%$'\n'*}
  scan+=("$(sed -E 's/.*scanned in ([0-9.]+) s.*/\1/' <<<"$summary")")
  cfg+=("$(sed -E 's/.*configuration loaded in ([0-9.]+) s.*/\1/' <<<"$summary")")
done
echo "detect: $summary"

start=$(date +%s.%N)
find "$tree" -type f -print0 | xargs -0 -n 1000 file --mime-type >/dev/null
end=$(date +%s.%N)
magic=$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.3f", b - a }')

awk -v n="$count" -v walk="$(best "${walk[@]}")" -v read="$(best "${read[@]}")" -v scan="$(best "${scan[@]}")" \
    -v cfg="$(best "${cfg[@]}")" -v magic="$magic" 'BEGIN {
  printf "%-34s %9s %13s\n", "files: " n, "seconds", "files/s"
  printf "%-34s %9.3f %13.0f\n", "floor: walk only", walk, n / walk
  printf "%-34s %9.3f %13.0f\n", "floor: walk and read every file", read, n / read
  printf "%-34s %9.3f %13.0f\n", "qvx-ilk detect", scan, n / scan
  printf "%-34s %9.3f %13.0f\n", "file --mime-type (libmagic)", magic, n / magic
  printf "configuration loaded in %.3f s (apart from the scan)\n", cfg
  printf "detect / file:       %6.1f times the files per second (goal: at least 50)\n", magic / scan
  printf "detect / read floor: %6.2f times the time (goal: at most 2)\n", scan / read
}'
