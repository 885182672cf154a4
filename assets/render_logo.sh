#!/usr/bin/env bash
# Renders the product logo (logo.svg, our own drawing) to logo.png at 2304 x 808 pixels with a
# transparent background. Needs rsvg-convert (Debian package librsvg2-bin).
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
rsvg-convert --width 2304 --height 808 --format png --output "$here/logo.png" "$here/logo.svg"
echo "wrote $here/logo.png"
