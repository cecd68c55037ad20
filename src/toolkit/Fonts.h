// The windows are laid out in pixels for an 8 point "MS Sans Serif" (11 pixels
// high). A free font of that name ships with Wine; where it is missing a
// sans-serif face of the same pixel size keeps the layouts readable, and it
// also draws the sizes that the bitmap font lacks.
#pragma once

#include <QFont>

namespace vistrel::ui {

// Makes the dialog font the application's default font.
void installFonts();

// "MS Sans Serif" at the given pixel size, or its stand-in.
QFont dialogFont(int pixelSize = 11, bool bold = false);

// The system's fixed-pitch font, where a window asks for "Fixedsys".
QFont fixedFont();

} // namespace vistrel::ui
