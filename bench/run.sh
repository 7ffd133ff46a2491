#!/usr/bin/env bash
# Builds the benchmark programs (the `bench` preset) and runs every one of them.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --preset bench >/dev/null
cmake --build --preset bench -j"$(nproc)"
for program in build/bench/bin/bench_*; do
  [[ -x "$program" ]] || continue
  echo "== $(basename "$program")"
  "$program" "$@"
done
