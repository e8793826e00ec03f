#!/usr/bin/env bash
# Renders the icon's PNG sizes from tovrin.svg (needs rsvg-convert from
# librsvg2-bin): those of the hicolor theme, and 20 pixels for the Windows
# icon (which takes 16, 20, 24, 32, 48 and 256 from here, each 32 bits with
# alpha). Run again after
# changing the drawing, and commit the result.
set -euo pipefail
cd "$(dirname "$0")"
for size in 16 20 22 24 32 48 64 128 256; do
    mkdir -p "icons/${size}x${size}"
    rsvg-convert --width "$size" --height "$size" tovrin.svg --output "icons/${size}x${size}/tovrin.png"
done
