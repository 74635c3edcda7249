#!/usr/bin/env bash
# Renders the PNG sizes of the icon from veritan.svg (rsvg-convert, Debian's librsvg2-bin).
# The PNGs are committed, so the build needs no SVG tool; run this after changing the SVG.
set -euo pipefail
cd "$(dirname "$0")"
for size in 16 24 32 48 64 128 256; do
  mkdir -p "$size"
  rsvg-convert -w "$size" -h "$size" veritan.svg -o "$size/veritan.png"
done
