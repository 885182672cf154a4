#!/usr/bin/env bash
# Installs what is missing, builds the desktop editor and starts it, with the .bpmn file given
# as the first argument when there is one.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh

cmake --preset default
cmake --build --preset default --parallel "$(nproc)"

if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" && -z "${QT_QPA_PLATFORM:-}" ]]; then
  echo "Varno BPMN needs a display. On a machine without one, try: xvfb-run scripts/run.sh FILE.bpmn" >&2
  exit 1
fi

exec build/default/app/varno-bpmn "$@"
