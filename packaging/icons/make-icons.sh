#!/usr/bin/env bash
# Redraws the product icon (a white "V" stroke on a teal rounded square) at every size the
# packaging and the window need. Needs ImageMagick.
set -euo pipefail
cd "$(dirname "$0")"
make_icon() {
  local s=$1 out=$2 r=$(($1 / 6)) w=$(($1 * 12 / 100))
  ((w < 2)) && w=2
  convert -size "${s}x${s}" xc:none -fill '#0f6b6e' -draw "roundrectangle 0,0,$((s - 1)),$((s - 1)),$r,$r" \
    -stroke white -strokewidth "$w" -fill none \
    -draw "polyline $((s * 24 / 100)),$((s * 26 / 100)) $((s / 2)),$((s * 76 / 100)) $((s * 76 / 100)),$((s * 26 / 100))" \
    -define png:color-type=6 "PNG32:$out"
}
for s in 16 24 32 48 64 256; do make_icon "$s" "vantil-studio-$s.png"; done
make_icon 32 32x32.png
make_icon 128 128x128.png
make_icon 512 icon.png
convert vantil-studio-{16,24,32,48,64,256}.png icon.ico
