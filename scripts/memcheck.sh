#!/usr/bin/env bash
# Valgrind memcheck over the Linux suite: every test program of build/default except the
# sweeps (label "sweep": they fail allocations one by one and would take hours here), each
# with its own arguments, then qvx-ilk's commands on the example project. Zero errors and zero
# definite or indirect leaks, or the run fails. Run it after `cmake --workflow --preset default`.
#   bash scripts/memcheck.sh
# Suppressions (scripts/memcheck.supp) cover only code outside the project, each explained.
set -euo pipefail
cd "$(dirname "$0")/.."

build=build/default
valgrind=(valgrind --error-exitcode=99 --leak-check=full --show-leak-kinds=definite,indirect
  --errors-for-leak-kinds=definite,indirect --suppressions=scripts/memcheck.supp
  # The programs that replace the global allocation operators (to test them) keep their own.
  --soname-synonyms=somalloc=nouserintercepts -q)

logs=$build/memcheck
rm -rf "$logs"
mkdir -p "$logs"
failed=()
runs=0

check() {
  local name=$1
  shift
  runs=$((runs + 1))
  local start=$SECONDS
  if "${valgrind[@]}" "$@" >"$logs/$name.log" 2>&1; then
    printf '%-28s ok   %3ds\n' "$name" $((SECONDS - start))
  else
    printf '%-28s FAIL %3ds\n' "$name" $((SECONDS - start))
    grep -E '^==[0-9]+==' "$logs/$name.log" | head -n 40 || tail -n 20 "$logs/$name.log"
    failed+=("$name")
  fi
}

# The test programs and their arguments, as ctest runs them; tests that run a cmake script
# instead of a built program (the export check) have nothing of the project's to check.
while IFS= read -r line; do
  command=${line#*Test command: }
  # ctest quotes each argument; paths here hold no blanks or quotes of their own.
  read -r -a words <<<"${command//\"/}"
  program=${words[0]}
  [[ "$program" == "$PWD/$build/bin/"* ]] || continue
  check "$(basename "$program")" "${words[@]}"
done < <(ctest --test-dir "$build" -N -V -LE '^sweep$' | grep 'Test command: ')

# The command-line host on the example project, as a person runs it.
ilk=$build/bin/qvx-ilk
cfg=(--config examples/editor/qvx-ilk.snk)
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
check qvx-ilk_detect "$ilk" "${cfg[@]}" detect --all examples/editor/assets
check qvx-ilk_detect_jsonl "$ilk" "${cfg[@]}" --jsonl detect --hidden examples/editor
check qvx-ilk_list "$ilk" "${cfg[@]}" --json list
check qvx-ilk_check "$ilk" "${cfg[@]}" check
check qvx-ilk_check_json "$ilk" "${cfg[@]}" --json check --strict
check qvx-ilk_version "$ilk" --version
check qvx-ilk_new "$ilk" "${cfg[@]}" --root "$out" new Mesh "$out/new.mesh"
# A text document named in place, in folders that --parents makes.
check qvx-ilk_new_named "$ilk" "${cfg[@]}" --root "$out" new level "$out/made/levels/lvl_a.level" --parents --name lvl_b
check qvx-ilk_name "$ilk" "${cfg[@]}" --root "$out" name "$out/new.mesh" renamed
check qvx-ilk_cat "$ilk" "${cfg[@]}" --root "$out" cat --to binary -o "$out/new.bin" "$out/new.mesh"
check qvx-ilk_cat_text "$ilk" "${cfg[@]}" --root "$out" cat "$out/new.bin"
# A name inserted where the field is missing, and one that replaces a chunk.
mkdir -p "$out/assets/loc"
printf 'entries = { key = "a" text = "b" }\n' >"$out/assets/loc/xx.loc"
check qvx-ilk_name_insert "$ilk" "${cfg[@]}" --root "$out" name "$out/assets/loc/xx.loc" it
printf 'header = { kind = "sound_bank" version = 1 }\nname = { a = 1 }\nstreaming = 0\n' >"$out/x.bank"
check qvx-ilk_name_replace "$ilk" "${cfg[@]}" --root "$out" name "$out/x.bank" renamed --replace-value

echo "memcheck: $runs programs, ${#failed[@]} with errors or leaks${failed:+: ${failed[*]}}"
[[ ${#failed[@]} -eq 0 ]]
