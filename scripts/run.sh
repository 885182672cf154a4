#!/usr/bin/env bash
# Installs what is missing, builds the program and runs it.
# The desktop window is not built yet: until it is, this runs the command-line tool on the
# given .bpmn file (or on a sample file) and shows what it finds.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh

cmake --preset default
cmake --build --preset default --parallel "$(nproc)"

file=${1:-}
if [[ -z "$file" ]]; then
  for candidate in ../shared/fixtures/miwg/reference/A.1.0.bpmn ../shared/fixtures/miwg/open-bpmn/A.1.0.bpmn; do
    if [[ -f "$candidate" ]]; then file=$candidate; break; fi
  done
fi

echo "Varno BPMN: the desktop window comes in a later version; running the command-line tool instead."
if [[ -x build/default/cli/varno-bpmn-cli ]]; then
  if [[ -n "$file" ]]; then
    exec build/default/cli/varno-bpmn-cli check "$file"
  fi
  exec build/default/cli/varno-bpmn-cli --help
fi
echo "The command-line tool is not built yet either; the libraries and tests are built in build/default."
