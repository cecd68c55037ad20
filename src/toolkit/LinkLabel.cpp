#include "toolkit/LinkLabel.h"

#include <QMouseEvent>

namespace vistrel::ui {

LinkLabel::LinkLabel(QWidget* parent)
    : QLabel(parent)
{
}

void LinkLabel::mousePressEvent(QMouseEvent* event)
{
    event->accept();
    if (event->button() == Qt::LeftButton)
        leftPressed_ = true;
    emit mouseDown();
}

void LinkLabel::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
    if (event->button() == Qt::LeftButton && leftPressed_) {
        leftPressed_ = false;
        if (rect().contains(event->position().toPoint()))
            emit clicked();
    }
    emit mouseUp();
}

void LinkLabel::mouseMoveEvent(QMouseEvent* event)
{
    event->accept();
}

} // namespace vistrel::ui
