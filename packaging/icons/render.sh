#!/bin/sh
# Regenerates the application icon's PNG sizes (48, 128 and 256 px, installed into the
# hicolor theme) from micro-ohm-meter.svg next to this script. Needs rsvg-convert
# (Debian package librsvg2-bin). Safe to run again from anywhere.
set -eu

here=$(cd "$(dirname "$0")" && pwd)

for size in 48 128 256; do
    rsvg-convert --width="$size" --height="$size" --keep-aspect-ratio \
        --format=png --output="$here/micro-ohm-meter-$size.png" "$here/micro-ohm-meter.svg"
    echo "$here/micro-ohm-meter-$size.png"
done
