/*
 * Turns pictures decoded by the core into QImages. loadJpeg reads the whole file through QFile,
 * decodes it with decodeJpeg into a Picture and hands that to toImage, which copies the pixels
 * out. The overload for a device pixel ratio loads the plain file first to learn the layout size,
 * then loads the @2x file beside it.
 */
#include "toolkit/PictureImage.h"

#include "core/Errors.h"
#include "core/JpegDecoder.h"
#include "core/Picture.h"

#include <QFile>

namespace vistrel::ui {

QImage toImage(const Picture& picture)
{
    if (picture.isEmpty())
        return {};
    // Picture rows are blue, green, red and packed, which is QImage's BGR888.
    const QImage view(picture.row(0), picture.width(), picture.height(),
                      static_cast<qsizetype>(picture.stride()), QImage::Format_BGR888);
    // The view only points at the Picture's rows, which end with the Picture; copy gives the
    // returned QImage pixels of its own.
    return view.copy();
}

QImage loadJpeg(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw Error("The file " + QFile::encodeName(path).toStdString() + " cannot be read");
    const QByteArray bytes = file.readAll();
    Picture picture;
    decodeJpeg(reinterpret_cast<const std::uint8_t*>(bytes.constData()), static_cast<std::size_t>(bytes.size()),
               picture);
    return toImage(picture);
}

QImage loadJpeg(const QString& path, qreal devicePixelRatio)
{
    QImage picture = loadJpeg(path);
    QString large = path;
    if (devicePixelRatio <= 1 || !large.endsWith(QLatin1String(".jpg")))
        return picture;
    large.insert(large.size() - 4, QLatin1String("@2x"));
    if (!QFile::exists(large))
        return picture;
    // The target size comes from the plain picture, whatever size the @2x file has: 100×50 at
    // ratio 1.5 gives 150×75.
    const QSize exact(qRound(picture.width() * devicePixelRatio), qRound(picture.height() * devicePixelRatio));
    picture = loadJpeg(large);
    if (picture.size() != exact)
        picture = picture.scaled(exact, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    picture.setDevicePixelRatio(devicePixelRatio);
    return picture;
}

} // namespace vistrel::ui
