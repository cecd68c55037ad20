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

} // namespace vistrel::ui
