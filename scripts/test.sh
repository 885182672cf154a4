#!/usr/bin/env bash
# Installs what is missing, builds the sanitizer preset and runs every test; then does the same
# for the Windows cross build, whose tests run under Wine.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh

cmake --preset asan
cmake --build --preset asan --parallel "$(nproc)"
ctest --preset asan --parallel "$(nproc)"

# The Windows build: everything without Qt (the libraries, varno-bpmn-cli and their tests)
# cross-built with mingw-w64, its tests run under Wine in a prefix of build/windows's own.
echo "Building for Windows (mingw-w64) and running its tests under Wine..."
cmake --preset windows
cmake --build --preset windows --parallel "$(nproc)"
ctest --preset windows --parallel "$(nproc)"
