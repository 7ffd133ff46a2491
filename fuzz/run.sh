#!/usr/bin/env bash
# A bounded run of every fuzz target: builds the `fuzz` preset, then runs each target that has a
# seed corpus (fuzz/corpus/<target>/) for a fixed time on a copy of that corpus, one after the
# other, and prints its executions and findings. A finding (crash, sanitizer report, leak,
# timeout, out-of-memory) is kept as build/fuzz/run/<target>/findings/<kind>-<hash>; add it to
# the target's corpus once it is mended, so that the replay test keeps it mended.
#   bash fuzz/run.sh              60 seconds per target
#   bash fuzz/run.sh 600 fuzz_ilk_cfg   longer, one target
# Exits non-zero when any target found something.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-60}
only=${2:-}

cmake --preset fuzz >/dev/null
# Only the targets that run: the rest of the tree (qvx-ilk and its server) is no fuzz target's.
targets=()
for seeds in fuzz/corpus/*/; do
  target=$(basename "$seeds")
  [[ -z "$only" || "$target" == "$only" ]] && targets+=("$target")
done
cmake --build --preset fuzz --target "${targets[@]}"

# New files and documents of the targets' work folders go to memory when it can.
if [[ -d /dev/shm && -w /dev/shm ]]; then export TMPDIR=/dev/shm; fi

status=0
summary=()
for seeds in fuzz/corpus/*/; do
  target=$(basename "$seeds")
  [[ -n "$only" && "$target" != "$only" ]] && continue
  program=build/fuzz/bin/$target
  if [[ ! -x "$program" ]]; then
    echo "fuzz/run.sh: no program for the corpus $seeds" >&2
    status=1
    continue
  fi
  work=build/fuzz/run/$target
  rm -rf "$work"
  mkdir -p "$work/corpus" "$work/findings"
  cp "$seeds"* "$work/corpus/"
  echo "== $target: $seconds s"
  set +e
  "$program" "$work/corpus" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -artifact_prefix="$work/findings/" -print_final_stats=1 >"$work/log" 2>&1
  rc=$?
  set -e
  execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$work/log")
  findings=$(find "$work/findings" -type f | wc -l)
  if [[ $rc -ne 0 || $findings -ne 0 ]]; then
    status=1
    tail -n 40 "$work/log"
  fi
  summary+=("$(printf '%-20s %10s executions  %d findings  (corpus %d -> %d)' "$target" "${execs:-?}" "$findings" \
    "$(find "$seeds" -type f | wc -l)" "$(find "$work/corpus" -type f | wc -l)")")
done

echo "== fuzz summary ($seconds s per target)"
printf '%s\n' "${summary[@]}"
exit $status
