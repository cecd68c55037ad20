/*
 * Holds a copy of an image and paints it stretched over the widget's whole rectangle.
 */
#include "toolkit/ImageBox.h"

#include <QPainter>

namespace vistrel::ui {

ImageBox::ImageBox(QWidget* parent)
    : QWidget(parent)
{
}

void ImageBox::setPicture(const QImage& picture)
{
    picture_ = picture;
    update();
}

void ImageBox::paintEvent(QPaintEvent*)
{
    // With no picture, nothing is drawn over the background.
    if (picture_.isNull())
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(rect(), picture_);
}

} // namespace vistrel::ui
