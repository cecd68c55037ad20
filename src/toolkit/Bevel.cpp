#include "toolkit/Bevel.h"

#include <QPainter>

namespace vistrel::ui {

Bevel::Bevel(QWidget* parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
}

void Bevel::setShape(Shape shape)
{
    shape_ = shape;
    update();
}

void Bevel::setStyle(Style style)
{
    style_ = style;
    update();
}

void Bevel::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QColor shadow = palette().color(QPalette::Dark);
    const QColor light = palette().color(QPalette::Light);
    const QColor first = style_ == Lowered ? shadow : light;
    const QColor second = style_ == Lowered ? light : shadow;
    const int r = width() - 1;
    const int b = height() - 1;
    if (shape_ == TopLine) {
        p.setPen(first);
        p.drawLine(0, 0, r, 0);
        p.setPen(second);
        p.drawLine(0, 1, r, 1);
        return;
    }
    if (shape_ == Frame) {
        // Two boxes, the second one pixel down and right of the first: each
        // side shows a dark and a light line, as if cut into the face.
        p.setPen(second);
        p.drawRect(1, 1, r - 1, b - 1);
        p.setPen(first);
        p.drawRect(0, 0, r - 1, b - 1);
        return;
    }
    // Top and left in one colour, bottom and right in the other: the box
    // looks cut into the face (lowered) or standing on it (raised).
    p.setPen(first);
    p.drawLine(0, 0, r, 0);
    p.drawLine(0, 0, 0, b);
    p.setPen(second);
    p.drawLine(0, b, r, b);
    p.drawLine(r, 0, r, b);
}

} // namespace vistrel::ui
