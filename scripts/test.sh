#!/usr/bin/env bash
# Installs what is missing, builds the sanitizer preset and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh

cmake --preset asan
cmake --build --preset asan --parallel "$(nproc)"
ctest --preset asan --parallel "$(nproc)"

# The host library also builds for Windows: compile-check it with the mingw-w64 cross compiler.
echo "Compile-checking the host library for Windows (mingw-w64)..."
for f in host/*.cpp; do
  x86_64-w64-mingw32-g++-posix -std=c++20 -Wall -Wextra -Wpedantic -Werror -I. -c "$f" -o /dev/null
done
echo "Host library compiles for Windows."
