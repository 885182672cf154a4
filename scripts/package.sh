#!/usr/bin/env bash
# Builds the installable package: a release build in build/package (tests and benchmarks off),
# then CPack. On Linux the result is build/package/varno-bpmn_<version>_<architecture>.deb; its
# path is printed last. Extra arguments go to the configure step (e.g. -DVARNO_VERSION=0.2.0).
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh

# CPack's DEB generator finds the programs to hand to dpkg-shlibdeps with `file`.
for tool in file dpkg-shlibdeps; do
  if ! command -v "$tool" >/dev/null; then
    echo "package.sh: '$tool' is missing (Debian packages file and dpkg-dev)" >&2
    exit 1
  fi
done

build_dir=build/package
# Release at -O2: GCC 12's -O3 reports false -Wrestrict overlaps inside std::string, and
# warnings are errors.
cmake --preset default -B "$build_dir" \
  -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" -DCMAKE_C_FLAGS_RELEASE="-O2 -DNDEBUG" \
  -DVARNO_BUILD_TESTS=OFF -DVARNO_BUILD_BENCH=OFF "$@"
cmake --build "$build_dir" --parallel "${VARNO_BUILD_JOBS:-$(nproc)}"

# Only this build's packages: an older version's file would otherwise be printed too.
rm -f "$build_dir"/varno-bpmn_*.deb
(cd "$build_dir" && cpack -G DEB)

shopt -s nullglob
packages=("$build_dir"/varno-bpmn_*.deb)
if ((${#packages[@]} != 1)); then
  echo "package.sh: expected one .deb in $build_dir, found ${#packages[@]}" >&2
  exit 1
fi
realpath "${packages[0]}"
