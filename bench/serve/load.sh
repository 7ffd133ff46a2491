#!/usr/bin/env bash
# The asset browser's server under load, with wrk: 50 clients on a folder of 10,000 files, one
# small folder's latency beside 49 of them, /api/project beside clients reading a 57 MB level's
# item, and after 50 such requests abandoned (serve_load.py says what each round measures). Builds
# what it needs (the `bench` preset, or the qvx-ilk and gen_tree in BIN) and makes the project of
# run.sh once, with bulk/levels/lvl_huge.level beside.
#   bash bench/serve/load.sh [COUNT] [-- serve_load.py's options, e.g. --rounds 5 --seconds 10]
#   BIN=build/x/bin PROJECT=build/x/serve_project_100000 bash bench/serve/load.sh
# Needs wrk (bash scripts/ensure-deps.sh).
set -euo pipefail
cd "$(dirname "$0")/../.."
count=100000
if [[ $# -gt 0 && $1 != -- ]]; then count=$1; shift; fi
[[ ${1:-} == -- ]] && shift
if [[ -z ${BIN:-} ]]; then
  cmake --preset bench -DQVX_WERROR=OFF >/dev/null
  cmake --build --preset bench -j"$(nproc)" --target qvx-ilk gen_tree >build/bench/serve_build.log 2>&1 ||
    { cat build/bench/serve_build.log; exit 1; }
  BIN=build/bench/bin
fi
bin=$BIN
project=${PROJECT:-build/bench/serve_project_$count}
source bench/serve/project.sh
huge=$project/bulk/levels/lvl_huge.level
if [[ ! -f $huge ]]; then
  mkdir -p "$(dirname "$huge")"
  /usr/bin/python3 - "$huge" <<'PY'
import sys
with open(sys.argv[1] + ".tmp", "w") as out:
    out.write('header = { kind = "level" version = 7 }\nname = "lvl_huge"\nspawn = 0.0 0.0 0.0\nentities = ')
    out.write(" ".join('{ class = "crate" script = "scripts/crate_%d.lua" position = %d.5 0.0 -%d.25 }\n' % (i, i, i)
                       for i in range(620000)))
import os
os.replace(sys.argv[1] + ".tmp", sys.argv[1])
PY
fi
/usr/bin/python3 bench/serve/serve_load.py "$bin/qvx-ilk" "$project/qvx-ilk.snk" bulk/textures region_0/area_0 \
  bulk/levels/lvl_huge.level "$@"
