// Tooltips that fit on the screen. A tooltip shows one line; Qt wraps a
// line wider than the screen at its blanks, but a folder path has none and
// ran off the screen's edge, cut. Once installed, such a tooltip also
// breaks after any "/", and stays on the screen.
#pragma once

#include <QString>

namespace vistrel::ui {

// Watches every tooltip the application shows from now on.
void installToolTipWrapping();

// The text with a place to break after every "/": what a tooltip shows of
// a text too wide for its screen.
QString breakableText(const QString& text);

} // namespace vistrel::ui
