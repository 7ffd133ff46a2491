#!/usr/bin/env bash
# The asset browser on a large project, in headless Chromium: how long the page takes to show the
# first folder of the 100,000-file benchmark tree (bench/detect/gen_tree) while the index scan
# runs behind it, how long a folder of 10,000 files takes to be drawn once opened, and how many
# rows the page's DOM holds then. Builds what it needs (the `bench` preset) and makes the project
# once (build/bench/serve_project_COUNT: the tree, the example's configuration and resources at
# its top, and bulk/textures with 10,000 pictures).
#   bash bench/serve/run.sh [COUNT]          (COUNT: 100000 files by default)
# Needs chromium, chromium-driver and python3-selenium (bash scripts/ensure-deps.sh --browser).
set -euo pipefail
cd "$(dirname "$0")/../.."
count=${1:-100000}

cmake --preset bench -DQVX_WERROR=OFF >/dev/null
cmake --build --preset bench -j"$(nproc)" --target qvx-ilk gen_tree >build/bench/serve_build.log 2>&1 ||
  { cat build/bench/serve_build.log; exit 1; }
bin=build/bench/bin
project=build/bench/serve_project_$count
source bench/serve/project.sh
config=$project/qvx-ilk.snk
/usr/bin/python3 bench/serve/serve_bench.py "$bin/qvx-ilk" "$config" bulk/textures
