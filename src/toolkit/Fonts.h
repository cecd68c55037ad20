// The windows are laid out in pixels for an 8 point "MS Sans Serif" (11 pixels
// high). A free font of that name ships with Wine; where it is missing a
// sans-serif face of the same pixel size keeps the layouts readable, and it
// also draws the sizes that the bitmap font lacks.
//
// The bitmap face is exact at 100 % only. On a scaled screen (device pixel
// ratio not 1) the scalable face takes its place, drawn as wide as the bitmap
// face so that every line keeps its room.
#pragma once

#include <QFont>

namespace vistrel::ui {

// Makes the dialog font the application's default font.
void installFonts();

// "MS Sans Serif" at the given pixel size, or its stand-in.
QFont dialogFont(int pixelSize = 11, bool bold = false);

// The system's fixed-pitch font, where a window asks for "Fixedsys".
QFont fixedFont();

// For a value that must be read whole in a fixed room: the dialog font when
// the text fits in maxWidth pixels, else the first narrow sans-serif face,
// from 11 down to 9 pixels, in which it does; the smallest of them when none.
QFont fittingFont(const QString& text, int maxWidth);

} // namespace vistrel::ui
