#!/usr/bin/env bash
# Installs every Debian/Ubuntu package that building, testing and running Varno BPMN needs.
# Idempotent: packages already present are left alone, and the package index is refreshed
# only when something is missing.
set -euo pipefail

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
  g++-mingw-w64-x86-64-posix
)

missing=()
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$p")
done

if ((${#missing[@]} == 0)); then
  exit 0
fi

echo "Installing missing packages: ${missing[*]}"
sudo_cmd=()
if [[ $(id -u) -ne 0 ]]; then sudo_cmd=(sudo); fi
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
