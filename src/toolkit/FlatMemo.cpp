/*
 * Drops the frame, insets the viewport one pixel on each side and sets the base colour to the
 * window's; event() lets the editor paint first, then draws the border in that margin.
 */
#include "toolkit/FlatMemo.h"

#include <QPainter>

namespace vistrel::ui {

FlatMemo::FlatMemo(QWidget* parent)
    : QPlainTextEdit(parent)
    , borderColor_(palette().color(QPalette::Dark))
{
    setFrameShape(QFrame::NoFrame);
    // The border is painted on the widget itself, around the viewport.
    setViewportMargins(1, 1, 1, 1);
    QPalette pal = palette();
    pal.setColor(QPalette::Base, pal.color(QPalette::Window));
    setPalette(pal);
}

void FlatMemo::setBorderColor(const QColor& color)
{
    borderColor_ = color;
    update();
}

bool FlatMemo::event(QEvent* event)
{
    const bool handled = QPlainTextEdit::event(event);
    // Drawn after the base handler, so nothing it paints covers the border.
    if (event->type() == QEvent::Paint) {
        QPainter p(this);
        p.setPen(borderColor_);
        p.drawRect(rect().adjusted(0, 0, -1, -1));
    }
    return handled;
}

} // namespace vistrel::ui
