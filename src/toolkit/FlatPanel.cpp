/*
 * Draws a fill, a one-pixel inner border and a single centred caption line; each setter stores its
 * value and repaints.
 */
#include "toolkit/FlatPanel.h"

#include <QPainter>

namespace vistrel::ui {

FlatPanel::FlatPanel(QWidget* parent)
    : QWidget(parent)
    , color_(palette().color(QPalette::Window))
    , borderColor_(palette().color(QPalette::Dark))
{
    // Takes no focus, so Tab never stops here.
    setFocusPolicy(Qt::NoFocus);
}

void FlatPanel::setText(const QString& text)
{
    text_ = text;
    update();
}

void FlatPanel::setColor(const QColor& color)
{
    color_ = color;
    update();
}

void FlatPanel::setBorderColor(const QColor& color)
{
    borderColor_ = color;
    update();
}

void FlatPanel::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), color_);
    p.setPen(borderColor_);
    // A 100-pixel-wide panel gets its frame lines at x 0 and 99.
    p.drawRect(rect().adjusted(0, 0, -1, -1));
    p.setPen(palette().color(QPalette::WindowText));
    p.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, text_);
}

} // namespace vistrel::ui
