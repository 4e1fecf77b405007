#!/bin/sh
# Regenerates the toolbar/button PNGs in resources/ from the SVG sources next to
# this script: 200x200, transparent background. Safe to run again from anywhere.
set -eu

here=$(cd "$(dirname "$0")" && pwd)
out_dir=$(dirname "$here")

for svg in "$here"/*.svg; do
    [ -e "$svg" ] || continue
    name=$(basename "$svg" .svg)
    rsvg-convert --width=200 --height=200 --keep-aspect-ratio \
        --format=png --output="$out_dir/$name.png" "$svg"
    echo "$out_dir/$name.png"
done
