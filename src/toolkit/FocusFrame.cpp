#include "toolkit/FocusFrame.h"

#include <QKeyEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFocusRect>
#include <QWidget>

namespace vistrel::ui {

void drawFocusFrame(QPainter& painter, const QWidget* widget, const QRect& rect)
{
    QStyleOptionFocusRect option;
    option.initFrom(widget);
    option.rect = rect;
    option.backgroundColor = widget->palette().color(widget->backgroundRole());
    // Some styles draw it only after the Tab key moved the focus; a control
    // focused otherwise (a click, the window coming back) must show it too.
    option.state |= QStyle::State_KeyboardFocusChange;
    widget->style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, widget);
}

bool isActivationKey(const QKeyEvent* event)
{
    if (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return false;
    const int key = event->key();
    return key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter;
}

} // namespace vistrel::ui
