/*
 * Paints a flat button whose face is the plain colour, or the hover colour while the mouse is over
 * an enabled button, darkened while pressed. The setters and the enter and leave handlers only
 * store state and call update(), so paintEvent reads it all at the next repaint.
 */
#include "toolkit/FlatButton.h"

#include "toolkit/FocusFrame.h"

#include <QEnterEvent>
#include <QPainter>

namespace vistrel::ui {

FlatButton::FlatButton(QWidget* parent)
    : QAbstractButton(parent)
    , color_(palette().color(QPalette::Window))
    , hoverColor_(color_)
{
}

void FlatButton::setColor(const QColor& color)
{
    color_ = color;
    update();
}

void FlatButton::setHoverColor(const QColor& color)
{
    hoverColor_ = color;
    update();
}

void FlatButton::setBorderColor(const QColor& color)
{
    borderColor_ = color;
    update();
}

QColor FlatButton::faceColor() const
{
    return hovered_ && isEnabled() ? hoverColor_ : color_;
}

QSize FlatButton::sizeHint() const
{
    const QFontMetrics metrics(font());
    // Caption width plus 12, line height plus 8: a 40-pixel caption in a 13-pixel line asks for 52
    // by 21.
    return QSize(metrics.horizontalAdvance(text()) + 12, metrics.height() + 8);
}

void FlatButton::enterEvent(QEnterEvent* event)
{
    hovered_ = true;
    update();
    QAbstractButton::enterEvent(event);
}

void FlatButton::leaveEvent(QEvent* event)
{
    hovered_ = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void FlatButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    QColor face = faceColor();
    if (isDown())
        face = face.darker(115);
    p.fillRect(rect(), face);
    if (borderColor_.isValid()) {
        p.setPen(borderColor_);
        // Shrunk by one pixel so that the right and bottom lines fall inside the widget.
        p.drawRect(rect().adjusted(0, 0, -1, -1));
    }
    p.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText));
    // Pressed, the caption moves by a pixel, the one sign of depth it has.
    const QRect textRect = isDown() ? rect().translated(1, 1) : rect();
    p.drawText(textRect, Qt::AlignCenter | Qt::TextShowMnemonic | Qt::TextSingleLine, text());
    if (hasFocus())
        drawFocusFrame(p, this, rect().adjusted(2, 2, -2, -2));
}

} // namespace vistrel::ui
