#!/usr/bin/env bash
# Draws the 16 x 16 button glyphs, and their 32 x 32 versions, with
# ImageMagick 6, each with a greyed variant for the disabled button (the shape in grey over a white copy one
# pixel down and right, as disabled glyphs have always looked). The results
# are committed; run this again only to change the artwork.
set -euo pipefail
cd "$(dirname "$0")"
out=../glyphs
mkdir -p "$out"

# Each glyph twice: 16 x 16, and 32 x 32 with the same drawing doubled
# (name@2x.png) for screens that draw two pixels for one; Qt picks it by the
# name.
draw() {
    local name=$1
    shift
    local scale suffix px
    for scale in 1 2; do
        suffix=$([[ $scale == 1 ]] || echo "@${scale}x")
        px=$((16 * scale))
        convert -size ${px}x${px} xc:none -affine "$scale,0,0,$scale,0,0" "$@" -strip "PNG32:$out/$name$suffix.png"
        convert "$out/$name$suffix.png" -alpha extract -threshold 30% "$out/$name-mask.png"
        convert -size ${px}x${px} xc:none \
            \( -size ${px}x${px} xc:white "$out/$name-mask.png" -alpha off -compose copy_opacity -composite \) \
            -geometry +$scale+$scale -compose over -composite \
            \( -size ${px}x${px} xc:'#808080' "$out/$name-mask.png" -alpha off -compose copy_opacity -composite \) \
            -geometry +0+0 -compose over -composite -strip "PNG32:$out/$name-disabled$suffix.png"
        rm "$out/$name-mask.png"
    done
}

green='#008000'
# A tick.
draw tick -fill none -stroke "$green" -strokewidth 2.4 -draw 'polyline 2,8 6,12 14,3'
# Two ticks, the second behind and to the right.
draw doubletick -fill none -stroke "$green" -strokewidth 2 \
    -draw 'polyline 5,7 8,10 15,2' -draw 'polyline 1,9 4,13 11,5'
# A prohibition sign: red ring with a bar from top left to bottom right.
draw prohibit -fill none -stroke '#d00000' -strokewidth 2.2 -draw 'circle 7.5,7.5 7.5,1.5' \
    -draw 'line 3.3,3.3 11.7,11.7'
# A stopwatch: crown and button, white face with a black rim and two hands.
draw stopwatch -fill '#404040' -stroke none -draw 'rectangle 6,0 9,1' -draw 'rectangle 7,1 8,3' \
    -draw 'rectangle 12,2 13,3' \
    -fill white -stroke black -strokewidth 1 -draw 'circle 7.5,9.5 7.5,3.5' \
    -stroke '#c00000' -draw 'line 7.5,9.5 7.5,5.5' -stroke black -draw 'line 7.5,9.5 10.5,9.5'
# A waste bin: lid with handle, grey body with ribs.
draw wastebin -fill '#606060' -stroke none -draw 'rectangle 6,0 9,1' -draw 'rectangle 2,2 13,3' \
    -fill '#a0a0a0' -stroke '#404040' -strokewidth 1 -draw 'polygon 3.5,4.5 12.5,4.5 11.5,15 4.5,15' \
    -stroke '#404040' -draw 'line 6,6 6,13' -draw 'line 8,6 8,13' -draw 'line 10,6 10,13'
# An open yellow folder.
draw folder -fill '#c09000' -stroke '#604000' -strokewidth 1 \
    -draw 'polygon 0.5,3.5 5.5,3.5 6.5,4.5 12.5,4.5 12.5,13.5 0.5,13.5' \
    -fill '#ffe060' -draw 'polygon 3.5,7.5 15.5,7.5 12.5,13.5 0.5,13.5'
