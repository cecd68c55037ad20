// Pictures decoded by the core, shown by Qt.
#pragma once

#include <QImage>
#include <QString>

namespace vistrel {
class Picture;
}

namespace vistrel::ui {

// A copy of the picture's pixels as a QImage.
QImage toImage(const Picture& picture);

// Decodes a JPEG file or resource (":/...") with the program's own decoder.
// Throws vistrel::Error when it cannot be read or decoded.
QImage loadJpeg(const QString& path);

// The same picture for a screen that draws `devicePixelRatio` of its pixels
// per pixel of the layout: there the version drawn twice as large beside it
// ("name@2x.jpg"), brought to the screen's exact size once, so that nothing
// blurs it again when it is drawn. Its size in layout pixels stays that of
// the picture at `path`.
QImage loadJpeg(const QString& path, qreal devicePixelRatio);

} // namespace vistrel::ui
