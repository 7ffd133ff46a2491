#!/usr/bin/env bash
# The peak resident memory of qvx-ilk's name, cat and new per MB of document (gen_mem_docs: the
# bench_snk_read tree's shape and the example's level scaled to 64 MiB, and the worst shapes, in
# text and binary), and of detect on the detection benchmark's tree. Builds what it needs (the
# `bench` preset) and makes the documents and the tree once.
#   bash bench/mem/run.sh [COUNT]        (COUNT: the detect tree's files, 100000 by default)
set -euo pipefail
cd "$(dirname "$0")/../.."
count=${1:-100000}

cmake --preset bench -DQVX_WERROR=OFF >/dev/null
cmake --build --preset bench -j"$(( $(nproc) < 8 ? $(nproc) : 8 ))" --target qvx-ilk gen_tree gen_mem_docs mem_peak >build/bench/mem_build.log 2>&1 ||
  { cat build/bench/mem_build.log; exit 1; }
bin=build/bench/bin
docs=build/bench/mem_docs
if [[ ! -f $docs.done ]]; then
  rm -rf "$docs"
  "$bin/gen_mem_docs" "$docs"
  touch "$docs.done"
fi
tree=build/bench/detect_tree_$count
if [[ ! -f $tree.done ]]; then
  rm -rf "$tree"
  "$bin/gen_tree" "$tree" "$count"
  touch "$tree.done"
fi
"$bin/mem_peak" "$PWD/$bin/qvx-ilk" "$docs" "$PWD/examples/editor/qvx-ilk.snk" "$tree"
