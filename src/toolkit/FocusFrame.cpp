#include "toolkit/FocusFrame.h"

#include <QKeyEvent>
#include <QPainter>
#include <QPen>
#include <QWidget>

namespace vistrel::ui {

void drawFocusFrame(QPainter& painter, const QWidget* widget, const QRect& rect)
{
    drawFocusFrame(painter, rect, widget->palette().color(QPalette::WindowText));
}

void drawFocusFrame(QPainter& painter, const QRect& rect, const QColor& colour)
{
    // A dotted line in the text's colour, as the classic focus frame: it
    // shows on any face (the credits' green, a flag), and however the focus
    // came, where some styles draw theirs only after the Tab key.
    painter.save();
    QPen pen(colour, 1, Qt::DotLine);
    pen.setCosmetic(true);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(rect.adjusted(0, 0, -1, -1));
    painter.restore();
}

bool isActivationKey(const QKeyEvent* event)
{
    if (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return false;
    const int key = event->key();
    return key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter;
}

} // namespace vistrel::ui
