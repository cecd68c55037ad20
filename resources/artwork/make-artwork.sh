#!/usr/bin/env bash
# Makes the splash picture and the program icons with ImageMagick 6. The
# results are committed; run this again only to change the artwork.
#   splash.jpg            350 x 217, baseline JPEG, 24-bit colour
#   ../icons/vistrel-32.png   32 x 32, 16 colours (the application icon)
#   ../icons/vistrel-128.png  128 x 128 (for the desktop's icon theme)
set -euo pipefail
cd "$(dirname "$0")"

bold=DejaVu-Sans-Bold
condensed=DejaVu-Sans-Condensed-Bold
amber='#ff9a1f'
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# Splash: a dim furnace glow behind a steel grid, scan lines, a hazard stripe
# along the bottom, and the name with its version.
convert -size 350x260 radial-gradient:'#4a2a0c'-'#060708' -gravity south -crop 350x217+0+0 +repage \
    "$tmp/glow.png"
convert -size 350x217 xc:none -stroke '#ffffff14' -strokewidth 1 \
    -draw "$(for x in $(seq 0 25 350); do printf 'line %d,0 %d,217 ' "$x" "$x"; done)" \
    -draw "$(for y in $(seq 0 25 217); do printf 'line 0,%d 350,%d ' "$y" "$y"; done)" \
    "$tmp/grid.png"
convert -size 350x217 pattern:horizontal2 -negate -alpha copy -channel A -evaluate multiply 0.18 +channel \
    -fill black -colorize 100 "$tmp/scan.png"
convert -size 420x14 xc:'#1a1a1a' -fill "$amber" \
    -draw "$(for x in $(seq -20 28 420); do printf 'polygon %d,0 %d,0 %d,14 %d,14 ' "$x" $((x + 14)) $((x + 28)) $((x + 14)); done)" \
    -crop 350x14+0+0 +repage "$tmp/stripe.png"

convert "$tmp/glow.png" "$tmp/grid.png" -composite "$tmp/scan.png" -composite \
    "$tmp/stripe.png" -gravity south -geometry +0+8 -composite \
    \( -size 350x217 xc:none -gravity center -font "$bold" -pointsize 64 -fill "$amber" \
       -annotate +0-22 'Vistrel' -blur 0x6 \) -gravity center -compose screen -composite -compose over \
    -gravity center -font "$bold" -pointsize 64 -fill '#ffd9a0' -stroke '#6b3300' -strokewidth 1 \
    -annotate +0-22 'Vistrel' -stroke none \
    -font "$condensed" -pointsize 15 -fill '#d0d4d8' -annotate +0+30 'SCREENSHOT MANAGER' \
    -gravity northeast -font "$bold" -pointsize 18 -fill "$amber" -annotate +14+10 '1.0' \
    -gravity southwest -font "$condensed" -pointsize 10 -fill '#9aa0a6' -annotate +10+26 'Version 1.0' \
    -strip -interlace none -sampling-factor 2x2 -quality 90 -type TrueColor "JPEG:splash.jpg"

# Icon: the name in block letters over two rows, amber on near-black.
icon() {
    local size=$1 out=$2 pt1=$3 pt2=$4
    convert -size "${size}x${size}" xc:'#101214' \
        -fill '#2b2f33' -draw "rectangle 0,0 $((size - 1)),$((size / 12))" \
        -gravity north -font "$bold" -fill "$amber" -pointsize "$pt1" -annotate +0+$((size / 10)) 'VIS' \
        -gravity south -font "$bold" -fill '#f2f2f2' -pointsize "$pt2" -annotate +0+$((size / 14)) 'TREL' \
        "$out"
}
icon 32 "$tmp/icon32.png" 14 10
convert "$tmp/icon32.png" -dither None -colors 16 -strip PNG8:../icons/vistrel-32.png
icon 128 "$tmp/icon128.png" 54 42
convert "$tmp/icon128.png" -depth 8 -strip ../icons/vistrel-128.png
