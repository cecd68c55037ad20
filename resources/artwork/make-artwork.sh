#!/usr/bin/env bash
# Makes the splash picture and the program icons with ImageMagick 6. The
# results are committed; run this again only to change the artwork.
#   splash.jpg            350 x 217, baseline JPEG, 24-bit colour
#   about.jpg             257 x 257, baseline JPEG, 24-bit colour
#   splash@2x.jpg, about@2x.jpg  the same drawn twice as large, for scaled screens
#   flag-uk.png, flag-de.png  42 x 21, 256 colours (the help window's buttons)
#   flag-uk@2x.png, flag-de@2x.png  84 x 42, the same for screens scaled 2x
#   ../icons/vistrel-32.png   32 x 32, 16 colours (the application icon)
#   ../icons/vistrel-64.png   64 x 64, 16 colours (the same for screens scaled 2x)
#   ../icons/vistrel-128.png  128 x 128 (for the desktop's icon theme)
set -euo pipefail
cd "$(dirname "$0")"

bold=DejaVu-Sans-Bold
condensed=DejaVu-Sans-Condensed-Bold
amber='#ff9a1f'
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# The splash and About pictures are drawn at scale k (1, or 2 for the @2x
# versions that screens scaled 1.5x and 2x show): m multiplies a length by k.
m() { awk -v k="$k" -v v="$1" 'BEGIN { printf "%g", v * k }'; }

# Splash: a dim furnace glow behind a steel grid, scan lines, a hazard stripe
# along the bottom, and the name with its version.
splash() {
    local k=$1 out=$2 w h
    w=$(m 350) h=$(m 217)
    convert -size "${w}x$(m 260)" radial-gradient:'#4a2a0c'-'#060708' -gravity south -crop "${w}x${h}+0+0" +repage \
        "$tmp/glow.png"
    convert -size "${w}x${h}" xc:none -stroke '#ffffff14' -strokewidth 1 \
        -draw "scale $k,$k $(for x in $(seq 0 25 350); do printf 'line %d,0 %d,217 ' "$x" "$x"; done)" \
        -draw "scale $k,$k $(for y in $(seq 0 25 217); do printf 'line 0,%d 350,%d ' "$y" "$y"; done)" \
        "$tmp/grid.png"
    convert -size 350x217 pattern:horizontal2 -scale "${w}x${h}!" -negate -alpha copy -channel A \
        -evaluate multiply 0.18 +channel -fill black -colorize 100 "$tmp/scan.png"
    convert -size "$(m 420)x$(m 14)" xc:'#1a1a1a' -fill "$amber" \
        -draw "scale $k,$k $(for x in $(seq -20 28 420); do printf 'polygon %d,0 %d,0 %d,14 %d,14 ' "$x" $((x + 14)) $((x + 28)) $((x + 14)); done)" \
        -crop "${w}x$(m 14)+0+0" +repage "$tmp/stripe.png"

    convert "$tmp/glow.png" "$tmp/grid.png" -composite "$tmp/scan.png" -composite \
        "$tmp/stripe.png" -gravity south -geometry "+0+$(m 8)" -composite \
        \( -size "${w}x${h}" xc:none -gravity center -font "$bold" -pointsize "$(m 64)" -fill "$amber" \
           -annotate "+0-$(m 22)" 'Vistrel' -blur "0x$(m 6)" \) -gravity center -compose screen -composite -compose over \
        -gravity center -font "$bold" -pointsize "$(m 64)" -fill '#ffd9a0' -stroke '#6b3300' -strokewidth "$k" \
        -annotate "+0-$(m 22)" 'Vistrel' -stroke none \
        -font "$condensed" -pointsize "$(m 15)" -fill '#d0d4d8' -annotate "+0+$(m 30)" 'SCREENSHOT MANAGER' \
        -gravity northeast -font "$bold" -pointsize "$(m 18)" -fill "$amber" -annotate "+$(m 14)+$(m 10)" '1.0' \
        -gravity southwest -font "$condensed" -pointsize "$(m 10)" -fill '#9aa0a6' -annotate "+$(m 10)+$(m 26)" 'Version 1.0' \
        -strip -interlace none -sampling-factor 2x2 -quality 90 -type TrueColor "JPEG:$out"
}

# About picture: a corridor of a research base seen down its length, a lit
# doorway at its end, crates on the floor, the name above and the version
# below.
# Two stacked crates on the left and one on the right.
crate() {
    local x=$1 y=$2 s=$3 d=$4
    printf 'fill #5a4326 polygon %d,%d %d,%d %d,%d %d,%d ' $x $y $((x + s)) $y $((x + s)) $((y + s)) $x $((y + s))
    printf 'fill #6e5331 polygon %d,%d %d,%d %d,%d %d,%d ' $x $y $((x + d)) $((y - d)) $((x + s + d)) $((y - d)) $((x + s)) $y
    printf 'fill #41301b polygon %d,%d %d,%d %d,%d %d,%d ' $((x + s)) $y $((x + s + d)) $((y - d)) $((x + s + d)) $((y + s - d)) $((x + s)) $((y + s))
    printf 'stroke #2a1e10 fill none rectangle %d,%d %d,%d line %d,%d %d,%d line %d,%d %d,%d stroke none ' \
        $((x + 3)) $((y + 3)) $((x + s - 3)) $((y + s - 3)) $((x + 3)) $((y + 3)) $((x + s - 3)) $((y + s - 3)) \
        $((x + s - 3)) $((y + 3)) $((x + 3)) $((y + s - 3))
}
about() {
    local k=$1 out=$2 z
    z=$(m 257)x$(m 257)
    convert -size "$z" gradient:'#1b2430'-'#07090c' \
        -fill '#101317' -draw "scale $k,$k polygon 0,0 257,0 158,100 98,100" \
        -fill '#262d36' -draw "scale $k,$k polygon 0,0 98,100 98,146 0,257" \
        -fill '#222830' -draw "scale $k,$k polygon 257,0 158,100 158,146 257,257" \
        -fill '#171b20' -draw "scale $k,$k polygon 0,257 98,146 158,146 257,257" \
        -stroke '#323a44' -draw "scale $k,$k line 0,128 98,123 line 257,128 158,123" -stroke none \
        "$tmp/about-room.png"
    # Floor tiles: lines running to the vanishing point at (128, 122), and
    # cross lines closing up toward the doorway; kept to the floor by its
    # outline.
    convert -size "$z" xc:none -stroke '#3a434e' -strokewidth 1 \
        -draw "scale $k,$k $(awk 'BEGIN { for (x = -320; x <= 576; x += 64) printf "line %d,257 %.1f,146 ", x, x + (128 - x) * 111 / 135 }')" \
        -draw "scale $k,$k $(for y in 149 153 159 168 181 200 227; do printf 'line 0,%d 257,%d ' "$y" "$y"; done)" \
        \( -size "$z" xc:none -fill white -draw "scale $k,$k polygon 0,257 98,146 158,146 257,257" \) \
        -compose DstIn -composite "$tmp/about-floor.png"
    # Wall lamps in amber, smaller toward the doorway, and the doorway's glow
    # with a figure standing in it.
    convert "$tmp/about-room.png" "$tmp/about-floor.png" -composite \
        -fill "$amber" \
        -draw "scale $k,$k polygon 6,40 30,56 30,62 6,48" -draw "scale $k,$k polygon 52,78 66,87 66,90 52,83" -draw "scale $k,$k polygon 80,94 88,99 88,101 80,97" \
        -draw "scale $k,$k polygon 251,40 227,56 227,62 251,48" -draw "scale $k,$k polygon 205,78 191,87 191,90 205,83" -draw "scale $k,$k polygon 177,94 169,99 169,101 177,97" \
        \( -size "$z" xc:none -fill '#ffb347' -draw "scale $k,$k rectangle 104,104 152,146" -blur "0x$(m 14)" \) -compose screen -composite -compose over \
        -fill '#ffe2b0' -draw "scale $k,$k rectangle 108,106 148,146" \
        -fill '#2b1f12' -draw "scale $k,$k rectangle 124,119 132,146" -draw "scale $k,$k circle 128,114 128,110" \
        -draw "scale $k,$k polygon 120,120 124,119 124,134 121,134" -draw "scale $k,$k polygon 136,120 132,119 132,134 135,134" \
        "$tmp/about-lit.png"
    convert "$tmp/about-lit.png" -draw "scale $k,$k $(crate 14 200 44 10)$(crate 24 162 36 8)$(crate 196 206 38 8)" \
        \( -size "$z" radial-gradient:'#00000000'-'#000000a0' \) -composite \
        \( -size "$z" xc:none -gravity north -font "$bold" -pointsize "$(m 46)" -fill "$amber" \
           -annotate "+0+$(m 18)" 'Vistrel' -blur "0x$(m 5)" \) -compose screen -composite -compose over \
        -gravity north -font "$bold" -pointsize "$(m 46)" -fill '#ffd9a0' -stroke '#6b3300' -strokewidth "$k" \
        -annotate "+0+$(m 18)" 'Vistrel' -stroke none \
        -font "$condensed" -pointsize "$(m 11)" -fill '#d0d4d8' -annotate "+0+$(m 72)" 'SCREENSHOT MANAGER' \
        -gravity south -font "$bold" -pointsize "$(m 13)" -fill "$amber" -annotate "+0+$(m 8)" 'Version 1.0' \
        -strip -interlace none -sampling-factor 2x2 -quality 90 -type TrueColor "JPEG:$out"
}

splash 1 splash.jpg
splash 2 splash@2x.jpg
about 1 about.jpg
about 2 about@2x.jpg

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
icon 64 "$tmp/icon64.png" 28 20
convert "$tmp/icon64.png" -dither None -colors 16 -strip PNG8:../icons/vistrel-64.png
icon 128 "$tmp/icon128.png" 54 42
convert "$tmp/icon128.png" -depth 8 -strip ../icons/vistrel-128.png

# Flags of the help window's language buttons, 42 x 21 with 256 colours, drawn
# eight times larger and scaled down so that the diagonals are smooth; the
# @2x versions for screens scaled 2x.
scale=8
# Points given in the 60 x 30 units the flag of the United Kingdom is laid
# out in, printed as canvas coordinates.
pts() { awk -v s="$scale" -v w=42 '{ for (i = 1; i <= NF; i += 2) printf "%.1f,%.1f ", $i * s * w / 60, $(i + 1) * s * w / 60 }' <<<"$*"; }
uk_w=$((42 * scale)) uk_h=$((21 * scale))
u=$(awk -v s="$scale" 'BEGIN { printf "%.2f", s * 42 / 60 }')
convert -size "${uk_w}x${uk_h}" xc:'#012169' -fill none -stroke white \
    -strokewidth "$(awk -v u="$u" 'BEGIN { print 6 * u }')" \
    -draw "line $(pts 0 0) $(pts 60 30)" -draw "line $(pts 0 30) $(pts 60 0)" \
    -stroke none -fill '#c8102e' \
    -draw "polygon $(pts 0 0 30 15 29.106 16.789 -0.894 1.789)" \
    -draw "polygon $(pts 30 15 60 30 60.894 28.211 30.894 13.211)" \
    -draw "polygon $(pts 30 15 60 0 59.106 -1.789 29.106 13.211)" \
    -draw "polygon $(pts 0 30 30 15 30.894 16.789 0.894 31.789)" \
    -fill white -draw "rectangle $(pts 25 0 35 30)" -draw "rectangle $(pts 0 10 60 20)" \
    -fill '#c8102e' -draw "rectangle $(pts 27 0 33 30)" -draw "rectangle $(pts 0 12 60 18)" \
    "$tmp/flag-uk.png"
convert "$tmp/flag-uk.png" -filter Box -resize 42x21! -colors 256 -strip PNG8:flag-uk.png
convert "$tmp/flag-uk.png" -filter Box -resize 84x42! -colors 256 -strip PNG8:flag-uk@2x.png
for n in 1 2; do
    convert -size $((42 * n))x$((7 * n)) xc:black -size $((42 * n))x$((7 * n)) xc:'#dd0000' \
        -size $((42 * n))x$((7 * n)) xc:'#ffce00' -append \
        -strip "PNG8:flag-de$([[ $n == 1 ]] || echo @2x).png"
done
