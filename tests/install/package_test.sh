#!/usr/bin/env bash
# cpack -G DEB makes a Debian package of the installed tree: its metadata and dependencies, its
# contents (the program, its libraries and the module, the example, nothing of the build), and
# the program run from the unpacked package (run_installed.sh).
#   package_test.sh CPACK BUILD_DIR VERSION
set -euo pipefail
cpack=$1
build=$(cd "$2" && pwd -P)
version=$3
here=$(cd "$(dirname "$0")" && pwd -P)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() {
  echo "package_test: $*" >&2
  exit 1
}

if ! "$cpack" --config "$build/CPackConfig.cmake" -G DEB -B "$work/out" > "$work/cpack.log" 2>&1; then
  cat "$work/cpack.log"
  exit 1
fi
arch=$(dpkg --print-architecture)
deb=$work/out/qvx-ilk_${version}_${arch}.deb
[[ -f $deb ]] || fail "no $(basename "$deb") in: $(ls "$work/out")"

# The control fields, as dpkg-deb --info shows them.
info=$(dpkg-deb --info "$deb")
field() { sed -n "s/^ $1: //p" <<< "$info"; }
[[ $(field Package) == qvx-ilk ]] || fail "Package: $(field Package)"
[[ $(field Version) == "$version" ]] || fail "Version: $(field Version)"
[[ $(field Architecture) == "$arch" ]] || fail "Architecture: $(field Architecture)"
[[ -n $(field Maintainer) && -n $(field Description) ]] || fail "no Maintainer or Description in:
$info"
depends=$(field Depends)
depend_names=$(sed 's/ ([^)]*)//g; s/, /\n/g' <<< "$depends")
for runtime in libc6 libstdc++6 libgcc-s1; do
  grep -Fqx "$runtime" <<< "$depend_names" || fail "Depends lacks $runtime: $depends"
done
if grep -q quorvex <<< "$depends"; then fail "Depends names the package's own libraries: $depends"; fi

# Everything under the program's own places, owned by root; the program executable.
contents=$(dpkg-deb --contents "$deb")
while read -r mode owner _ _ _ path _; do
  [[ $owner == root/root ]] || fail "$path is owned by $owner"
  case $path in
    ./ | ./usr/ | ./usr/bin/ | ./usr/lib/ | ./usr/share/ | ./usr/share/doc/) ;;
    ./usr/bin/qvx-ilk) [[ $mode == -rwxr-xr-x ]] || fail "$path has mode $mode" ;;
    ./usr/lib/qvx-ilk/* | ./usr/share/qvx-ilk/* | ./usr/share/doc/qvx-ilk/*) ;;
    *) fail "unexpected in the package: $path" ;;
  esac
done <<< "$contents"
for file in lib/qvx-ilk/libquorvex_gui_stdilk.so lib/qvx-ilk/libquorvex_sys.so lib/qvx-ilk/libquorvex_util.so \
            lib/qvx-ilk/libquorvex_comp.so lib/qvx-ilk/libquorvex_gui_interf.so \
            share/qvx-ilk/examples/editor/res/templates/texture.png share/doc/qvx-ilk/README.md \
            share/doc/qvx-ilk/docs/configuration.md; do
  grep -q " \\./usr/$file\$" <<< "$contents" || fail "the package lacks /usr/$file"
done

dpkg -x "$deb" "$work/root"
bash "$here/run_installed.sh" "$work/root/usr" "$version"
