#!/usr/bin/env bash
# Renders the application icon (varno-bpmn.svg) to the PNG sizes the package installs beside the
# scalable one, for desktops that want bitmaps. Needs rsvg-convert (Debian package librsvg2-bin).
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
for size in 48 128 256; do
  rsvg-convert --width "$size" --height "$size" --format png --output "$here/varno-bpmn-$size.png" \
    "$here/varno-bpmn.svg"
  echo "wrote $here/varno-bpmn-$size.png"
done
