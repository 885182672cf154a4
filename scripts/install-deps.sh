#!/usr/bin/env bash
# Installs every Debian/Ubuntu package that building, testing and running Varno BPMN needs, and
# builds the Windows cross build's libraries (Expat and GoogleTest, from their Debian sources,
# with mingw-w64) into build/windows-deps (or $VARNO_MINGW_DEPS).
# Idempotent: packages already present are left alone, the package index is refreshed only when
# something is missing, and the cross-built libraries are built again only when their sources
# or the cross compiler changed.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

packages=(
  build-essential cmake ninja-build pkg-config git
  qt6-base-dev qt6-base-dev-tools libgl-dev
  libexpat1-dev
  librsvg2-dev libcairo2-dev
  libsodium-dev
  libgtest-dev libgmock-dev googletest
  libbenchmark-dev
  fonts-noto-core
  xvfb xauth
  librsvg2-bin
  file
  openssl minisign
  g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix
  wine wine64
  dpkg-dev
)

sudo_cmd=()
if [[ $(id -u) -ne 0 ]]; then sudo_cmd=(sudo); fi
export DEBIAN_FRONTEND=noninteractive

missing=()
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$p")
done

if ((${#missing[@]} > 0)); then
  echo "Installing missing packages: ${missing[*]}"
  "${sudo_cmd[@]}" apt-get update -qq
  "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# --- The Windows cross build's libraries ---------------------------------------------------
deps=${VARNO_MINGW_DEPS:-$root/build/windows-deps}
toolchain=$root/cmake/toolchains/mingw-w64-x86_64.cmake
version_of() { dpkg-query -W -f='${Version}' "$1" 2>/dev/null || true; }
# What the built libraries depend on (the stamp's first line; its second names the Expat source).
inputs="googletest=$(version_of googletest) mingw=$(version_of g++-mingw-w64-x86-64-posix)"
inputs+=" script=$(sha256sum <"${BASH_SOURCE[0]}" | cut -c1-16)"
stamp=$deps/built-from.txt
if [[ -f "$stamp" ]] && [[ "$(head -n1 "$stamp")" == "$inputs" ]]; then
  exit 0
fi

# apt-get source needs the distribution's source entries. Debian 12 and Ubuntu 24.04 list them in
# deb822 form (debian.sources, ubuntu.sources), older systems in sources.list.
enable_source_entries() {
  local changed=0 f
  for f in /etc/apt/sources.list.d/debian.sources /etc/apt/sources.list.d/ubuntu.sources; do
    if [[ -f "$f" ]] && grep -q '^Types: deb$' "$f"; then
      "${sudo_cmd[@]}" sed -i 's/^Types: deb$/Types: deb deb-src/' "$f"
      changed=1
    fi
  done
  f=/etc/apt/sources.list
  if [[ -f "$f" ]] && ! grep -q '^deb-src ' "$f" && grep -q '^deb ' "$f"; then
    grep '^deb ' "$f" | sed 's/^deb /deb-src /' | "${sudo_cmd[@]}" tee -a "$f" >/dev/null
    changed=1
  fi
  if ((changed)); then "${sudo_cmd[@]}" apt-get update -qq; fi
}

echo "Building Expat and GoogleTest for Windows (mingw-w64) into $deps..."
src=$deps/src
rm -rf "$deps/include" "$deps/lib" "$deps/share" "$deps/build" "$src" "$stamp"
mkdir -p "$src"
if ! apt-cache showsrc expat 2>/dev/null | grep -q '^Package: expat'; then
  enable_source_entries
fi
# The newest source first; a mirror may lack a security update's source files while it has
# its binaries, so each older version listed is tried in turn.
fetch_expat() {
  local v
  apt-get source -qq expat && return 0
  for v in $(apt-cache showsrc expat | sed -n 's/^Version: //p' | sort -r -V); do
    rm -rf "${src:?}"/*
    apt-get source -qq "expat=$v" && return 0
  done
  return 1
}
if ! (cd "$src" && fetch_expat >"$deps/apt-source.log" 2>&1); then
  cat "$deps/apt-source.log" >&2
  echo "apt-get source expat failed" >&2
  exit 1
fi
expat_dir=$(find "$src" -mindepth 1 -maxdepth 1 -type d -name 'expat-*' | head -n1)
[[ -n "$expat_dir" ]] || { echo "apt-get source expat gave no source folder" >&2; exit 1; }
expat_source=$(cd "$src" && ls -- *.dsc)
# Debian's source package holds the upstream tree in expat/.
[[ -f "$expat_dir/CMakeLists.txt" ]] || expat_dir=$expat_dir/expat

jobs=$(nproc)
cross_configure() {  # cross_configure NAME SOURCE_DIR CMAKE_OPTIONS...
  local name=$1 source=$2
  shift 2
  cmake -S "$source" -B "$deps/build/$name" -G Ninja --log-level=WARNING \
    -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DVARNO_MINGW_DEPS="$deps" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$deps" "$@"
}
cross_install() {  # cross_install NAME
  cmake --build "$deps/build/$1" --parallel "$jobs"
  cmake --install "$deps/build/$1" >/dev/null
}

# Static Expat only (its headers then need XML_STATIC, which the project adds).
cross_configure expat "$expat_dir" -DEXPAT_SHARED_LIBS=OFF -DEXPAT_BUILD_TOOLS=OFF \
  -DEXPAT_BUILD_EXAMPLES=OFF -DEXPAT_BUILD_TESTS=OFF -DEXPAT_BUILD_DOCS=OFF -DEXPAT_BUILD_PKGCONFIG=OFF
# Debian builds Expat with autotools, whose configuration defines XML_DTD as 1, and its security
# patches test `#if XML_DTD == 1`; Expat's CMake configuration defines it empty.
sed -i 's/^#define XML_DTD$/#define XML_DTD 1/' "$deps/build/expat/expat_config.h"
cross_install expat
# GoogleTest and GoogleMock as Debian ships their sources (package googletest).
cross_configure googletest /usr/src/googletest -DBUILD_GMOCK=ON -DINSTALL_GTEST=ON -DBUILD_SHARED_LIBS=OFF
cross_install googletest

rm -rf "$deps/build" "$src" "$deps/apt-source.log"
printf '%s\n%s\n' "$inputs" "expat source: $expat_source" >"$stamp"
echo "Windows libraries built into $deps."
