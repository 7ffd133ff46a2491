#!/usr/bin/env bash
# Installs the Debian packages that the build and the tests need and this machine lacks; does
# nothing (and needs no network) when everything is present.
#   bash scripts/ensure-deps.sh          what the Linux build, tests and benchmarks need
#   bash scripts/ensure-deps.sh --browser  also headless Chromium and Selenium, for qvx-ilk serve's browser tests
#   bash scripts/ensure-deps.sh --all    also the browser tests' packages, the 32-bit Windows cross build, wine,
#                                        fuzzing, valgrind
set -euo pipefail

linux=(cmake ninja-build dpkg-dev g++ libgtest-dev libbenchmark-dev wrk libcli11-dev nlohmann-json3-dev rapidjson-dev libsimdjson-dev libboost-dev file git)
browser=(chromium chromium-driver python3-selenium)
extra=(clang libclang-rt-14-dev valgrind g++-mingw-w64-i686 g++-mingw-w64-i686-posix googletest wine wine32:i386)

want=("${linux[@]}")
case "${1:-}" in
  --browser) want+=("${browser[@]}") ;;
  --all) want+=("${browser[@]}" "${extra[@]}") ;;
esac

missing=()
for pkg in "${want[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$pkg")
  fi
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

sudo=()
[[ $(id -u) -ne 0 ]] && sudo=(sudo)
for pkg in "${missing[@]}"; do
  if [[ "$pkg" == *:i386 ]] && ! dpkg --print-foreign-architectures | grep -qx i386; then
    "${sudo[@]}" dpkg --add-architecture i386
    break
  fi
done
echo "installing: ${missing[*]}" >&2
"${sudo[@]}" apt-get update -q
DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -q "${missing[@]}"
