#!/usr/bin/env bash
# Renders the programs' icons (assets/icons/*.svg) into the committed 48 and 256 px PNGs.
# Needs rsvg-convert (Debian package librsvg2-bin); the build itself only copies the results.
set -euo pipefail
cd "$(dirname "$0")/../assets/icons"
for svg in *.svg; do
  for size in 48 256; do
    mkdir -p "${size}x${size}"
    rsvg-convert -w "$size" -h "$size" "$svg" -o "${size}x${size}/${svg%.svg}.png"
  done
done
