#!/usr/bin/env bash
# cmake --install makes a tree that stands on its own: installed into a temporary prefix, the
# prefix moved elsewhere and the build folder renamed, the installed program still runs on the
# installed example (run_installed.sh). A run path, a module lookup or a file that still points
# into the build tree fails here.
#   install_test.sh CMAKE BUILD_DIR VERSION
# The build folder is away while the installed program runs: ctest runs this test alone
# (RUN_SERIAL), and the folder gets its name back however the script ends short of SIGKILL.
set -euo pipefail
cmake=$1
build=$(cd "$2" && pwd -P)
version=$3
here=$(cd "$(dirname "$0")" && pwd -P)
work=$(mktemp -d)
away=$build.away-$$
restore() {
  if [[ -d $away ]]; then mv "$away" "$build"; fi
  rm -rf "$work"
}
trap restore EXIT
trap 'exit 1' HUP INT TERM

if ! "$cmake" --install "$build" --prefix "$work/installed" > "$work/install.log" 2>&1; then
  cat "$work/install.log"
  exit 1
fi
mv "$work/installed" "$work/moved"
mv "$build" "$away"
bash "$here/run_installed.sh" "$work/moved" "$version"
