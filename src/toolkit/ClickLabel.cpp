/*
 * Turns a QLabel into a focusable control that reports the mouse through signals. A press emits
 * mouseDown, a release emits mouseUp, and a left press released inside the label emits clicked
 * between the two. The keys that isActivationKey accepts emit clicked too. A focus frame is drawn
 * over the label's own painting. setLink changes only the font, palette and cursor, and stores the
 * flag that isLink reads back.
 */
#include "toolkit/ClickLabel.h"

#include "toolkit/FocusFrame.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace vistrel::ui {

ClickLabel::ClickLabel(QWidget* parent)
    : QLabel(parent)
{
    // StrongFocus lets both Tab and a click give the label the focus, so the keyboard path in
    // keyPressEvent can be reached.
    setFocusPolicy(Qt::StrongFocus);
}

void ClickLabel::keyPressEvent(QKeyEvent* event)
{
    if (isActivationKey(event)) {
        event->accept();
        click();
        return;
    }
    QLabel::keyPressEvent(event);
}

void ClickLabel::paintEvent(QPaintEvent* event)
{
    QLabel::paintEvent(event);
    if (hasFocus()) {
        QPainter p(this);
        drawFocusFrame(p, this, rect());
    }
}

void ClickLabel::setLink(bool link)
{
    link_ = link;
    QFont f = font();
    f.setUnderline(link);
    setFont(f);
    if (link) {
        QPalette pal = palette();
        pal.setColor(QPalette::WindowText, Qt::blue);
        setPalette(pal);
        setCursor(Qt::PointingHandCursor);
    } else {
        // A palette with nothing set inherits the parent's again.
        setPalette(QPalette());
        unsetCursor();
    }
}

void ClickLabel::mousePressEvent(QMouseEvent* event)
{
    event->accept();
    if (event->button() == Qt::LeftButton)
        leftPressed_ = true;
    emit mouseDown();
}

void ClickLabel::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
    // leftPressed_ makes a release count only after a left press on this label; a release outside
    // rect() clears the flag without emitting clicked.
    if (event->button() == Qt::LeftButton && leftPressed_) {
        leftPressed_ = false;
        if (rect().contains(event->position().toPoint()))
            emit clicked();
    }
    emit mouseUp();
}

void ClickLabel::mouseMoveEvent(QMouseEvent* event)
{
    event->accept();
}

} // namespace vistrel::ui
