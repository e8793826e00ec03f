#!/usr/bin/env bash
# Renders the icon's PNG sizes for the hicolor theme from tovrin.svg (needs
# rsvg-convert from librsvg2-bin). Run again after changing the drawing, and
# commit the result.
set -euo pipefail
cd "$(dirname "$0")"
for size in 16 22 24 32 48 64 128 256; do
    mkdir -p "icons/${size}x${size}"
    rsvg-convert --width "$size" --height "$size" tovrin.svg --output "icons/${size}x${size}/tovrin.png"
done
