#!/usr/bin/env bash
# Runs an installed tree's qvx-ilk as its user does: from a folder of its own, on the installed
# example, once for each command that needs a part of the tree (the libraries and the module,
# the configuration, the templates). Exits non-zero, saying what differs, on the first fault.
#   run_installed.sh PREFIX VERSION
set -euo pipefail
prefix=$(cd "$1" && pwd -P)
version=$2
ilk=$prefix/bin/qvx-ilk
example=$prefix/share/qvx-ilk/examples/editor
cfgs=("$example"/*.snk)
[[ ${#cfgs[@]} -eq 1 && -f ${cfgs[0]} ]] || { echo "run_installed: no one configuration in $example" >&2; exit 1; }
cfg=${cfgs[0]}

here=$(mktemp -d)
trap 'rm -rf "$here"' EXIT
cd "$here"

expect() {  # WHAT EXPECTED ACTUAL
  if [[ "$2" != "$3" ]]; then
    printf 'run_installed: %s:\n--- expected\n%s\n--- got\n%s\n' "$1" "$2" "$3" >&2
    exit 1
  fi
}

expect "--version" "qvx-ilk $version
module: $prefix/lib/qvx-ilk/libquorvex_gui_stdilk.so
module build tag: quorvex_c164x12u_fwin32vc7x1release
module version: quorvex_v5x0x6_t164x12u_c164x12u_enterpr_win32_vc7x1_release_fwin32vc7x1release" \
  "$("$ilk" --version 2>&1)"

expect "check" "$cfg: 13 kinds, 0 errors, 0 warnings" "$("$ilk" --config "$cfg" check 2>&1)"

"$ilk" --config "$cfg" detect "$example/assets" > detect.out 2> detect.err
expect "detect's summary" "42 files, 28 claimed, 14 unclaimed (1 could not be read)" \
  "$(grep -m 1 ' files, ' detect.err | cut -d ';' -f 1)"
expect "detect" "$example/assets/meshes/crate.mesh	Mesh" "$(grep -F /crate.mesh detect.out)"

# A snk kind writes its template chunk; a path kind copies its template from the installed
# resource folder; here, in a project of its own.
mkdir -p assets/levels assets/textures
expect "new level" "assets/levels/lvl_harbour.level: new Level, named \"lvl_harbour\"" \
  "$("$ilk" --config "$cfg" --root . new level assets/levels/lvl_harbour.level 2>&1)"
expect "new texture" "assets/textures/wall.png: new Texture" \
  "$("$ilk" --config "$cfg" --root . new Texture assets/textures/wall.png 2>&1)"
cmp assets/textures/wall.png "$example/res/templates/texture.png"
expect "detect new" "assets/levels/lvl_harbour.level	Level
assets/textures/wall.png	Texture" "$("$ilk" --config "$cfg" --root . detect assets/levels assets/textures 2>/dev/null)"
