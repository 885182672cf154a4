#!/usr/bin/env bash
# Builds the libFuzzer targets (the "fuzz" preset, clang) and runs one of them.
#
#   scripts/fuzz.sh <target> [seconds|runs=N] [extra libFuzzer options...]
#
# <target>: bpmn_roundtrip, svg_export, png_render or path_rules. The second argument is how long
# to fuzz: a number of seconds (default 60) or runs=N for a number of inputs. The corpus lives in
# build/fuzz/corpus/<target>, seeded from the shared BPMN fixtures (never in the repository);
# crashers are written to build/fuzz/crashes/<target>/.
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
targets=(bpmn_roundtrip svg_export png_render path_rules)

usage() {
  echo "usage: $0 <${targets[*]// /|}> [seconds|runs=N] [libFuzzer options...]" >&2
  exit 2
}
(($# >= 1)) || usage
target="$1"
shift
[[ " ${targets[*]} " == *" $target "* ]] || usage
budget="${1:-60}"
(($# >= 1)) && shift
case "$budget" in
  runs=[0-9]*) limit=("-runs=${budget#runs=}") ;;
  [0-9]*) limit=("-max_total_time=$budget") ;;
  *) usage ;;
esac

# clang is needed only here, not by the normal build.
if ! command -v clang++ >/dev/null 2>&1; then
  echo "Installing clang for the fuzz targets" >&2
  sudo=()
  ((EUID == 0)) || sudo=(sudo)
  "${sudo[@]}" apt-get update
  "${sudo[@]}" apt-get install -y --no-install-recommends clang
fi

build="$root/build/fuzz"
cmake --preset fuzz -S "$root" >/dev/null
cmake --build "$build" -j2 --target "fuzz_$target"

corpus="$build/corpus/$target"
crashes="$build/crashes/$target"
mkdir -p "$corpus" "$crashes"
shared="${VARNO_SHARED_DIR:-$root/../shared}/fixtures/miwg"
case "$target" in
  bpmn_roundtrip | svg_export)
    if [[ -d "$shared" ]]; then
      find "$shared" -name '*.bpmn' -type f -exec cp -n -t "$corpus" {} +
    fi
    ;;
  png_render)
    # A few small drawings; the fuzzer grows the rest.
    printf '%s' '<svg xmlns="http://www.w3.org/2000/svg" width="40" height="30"><rect x="2" y="2" width="30" height="20" fill="#f00"/></svg>' >"$corpus/seed-rect.svg"
    printf '%s' '<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 100 50"><path d="M0 0 L100 50" stroke="#000"/><text x="5" y="20">Ab</text></svg>' >"$corpus/seed-viewbox.svg"
    printf '%s' '<svg xmlns="http://www.w3.org/2000/svg" width="9000" height="3"><circle cx="1" cy="1" r="1"/></svg>' >"$corpus/seed-wide.svg"
    ;;
  path_rules)
    i=0
    for p in '/home/user/Plan.bpmn' 'C:\Users\a\Plan.bpmn' '\\?\C:\dir\..\x.bpmn' '\\server\share\f' \
      '\\?\UNC\s\sh\a.b' '\\.\COM1' 'C:rel\x' 'a/./b/../.c.' 'Plan <draft>?.bpmn  ..'; do
      printf '%s' "$p" >"$corpus/seed-$i"
      i=$((i + 1))
    done
    ;;
esac

export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}"
# Caches the system libraries (fontconfig, glib) keep until exit are not leaks of the program.
export LSAN_OPTIONS="${LSAN_OPTIONS:-suppressions=$root/tests/lsan.supp}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
cd "$crashes"
exec "$build/fuzz/fuzz_$target" "${limit[@]}" -artifact_prefix="$crashes/" -print_final_stats=1 "$@" "$corpus"
