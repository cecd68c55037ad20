/*
 * A focusable label that turns a left-button press and release, or an activation key, into
 * clicked(), and emits mouseDown and mouseUp for every button.
 */
#include "toolkit/LinkLabel.h"

#include "toolkit/FocusFrame.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace vistrel::ui {

LinkLabel::LinkLabel(QWidget* parent)
    : QLabel(parent)
{
    setFocusPolicy(Qt::StrongFocus);
}

void LinkLabel::keyPressEvent(QKeyEvent* event)
{
    if (isActivationKey(event)) {
        event->accept();
        click();
        return;
    }
    QLabel::keyPressEvent(event);
}

void LinkLabel::paintEvent(QPaintEvent* event)
{
    QLabel::paintEvent(event);
    if (hasFocus()) {
        QPainter p(this);
        drawFocusFrame(p, this, rect());
    }
}

void LinkLabel::mousePressEvent(QMouseEvent* event)
{
    event->accept();
    // Only the left button sets leftPressed_, so a release counts as a click only after a press
    // that began on this label.
    if (event->button() == Qt::LeftButton)
        leftPressed_ = true;
    emit mouseDown();
}

void LinkLabel::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
    if (event->button() == Qt::LeftButton && leftPressed_) {
        leftPressed_ = false;
        // A release dragged outside the label ends the press without a click.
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
