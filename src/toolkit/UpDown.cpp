/*
 * Two auto-repeating arrow buttons step position_ by one. Every change goes through setPosition,
 * which clamps it to [min_, max_] and hands it to show. show writes the number into the associated
 * line edit and announces a value change to accessibility only when the value actually moved. Up
 * and Down key presses in the field are caught, stepped the same way and consumed. The buttons
 * split the widget's height between them.
 */
#include "toolkit/UpDown.h"

#include "toolkit/Accessibility.h"

#include <QAccessible>
#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QToolButton>

#include <algorithm>

namespace vistrel::ui {

UpDown::UpDown(QWidget* parent)
    : QWidget(parent)
    , up_(new QToolButton(this))
    , down_(new QToolButton(this))
{
    for (QToolButton* b : {up_, down_}) {
        // Clicking an arrow leaves keyboard focus in the field.
        b->setFocusPolicy(Qt::NoFocus);
        b->setAutoRepeat(true);
        b->setIconSize(QSize(7, 4));
    }
    up_->setArrowType(Qt::UpArrow);
    down_->setArrowType(Qt::DownArrow);
    up_->setAccessibleName(QStringLiteral("Up"));
    down_->setAccessibleName(QStringLiteral("Down"));
    connect(up_, &QToolButton::clicked, this, [this] { setPosition(position_ + 1); });
    connect(down_, &QToolButton::clicked, this, [this] { setPosition(position_ - 1); });
}

void UpDown::setMinimum(int minimum)
{
    min_ = minimum;
    // Raising the minimum past the maximum drags the maximum along: a minimum of 150 with a
    // maximum of 100 makes both 150, and the position is then clamped to 150.
    max_ = std::max(max_, min_);
    setPosition(position_);
}

void UpDown::setMaximum(int maximum)
{
    max_ = maximum;
    min_ = std::min(min_, max_);
    setPosition(position_);
}

void UpDown::setPosition(int position)
{
    show(std::clamp(position, min_, max_));
}

void UpDown::show(int position)
{
    // Compared before the assignment, so setting the same value again announces nothing.
    const bool moved = position != position_;
    position_ = position;
    if (associate_ == nullptr)
        return;
    associate_->setText(QString::number(position_));
    // The field with its arrows is one spin button to assistive technology.
    if (moved && accessibilityListening()) {
        QAccessibleValueChangeEvent event(associate_, position_);
        announce(event);
    }
}

void UpDown::setAssociate(QLineEdit* field)
{
    if (associate_ != nullptr)
        associate_->removeEventFilter(this);
    associate_ = field;
    if (field == nullptr)
        return;
    field->installEventFilter(this);
    // Geometries share coordinates only under a common parent; the arrows then sit just right of
    // the field, as tall as it, and keep their own width.
    if (field->parentWidget() == parentWidget()) {
        const QRect g = field->geometry();
        setGeometry(g.right() + 1, g.top(), width(), g.height());
    }
    // The position is already in range, so it is only written into the new field.
    show(position_);
}

bool UpDown::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == associate_ && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Up || key == Qt::Key_Down) {
            setPosition(position_ + (key == Qt::Key_Up ? 1 : -1));
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void UpDown::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // For an odd height such as 21, the up arrow gets 10 pixels and the down arrow gets 11.
    const int upper = height() / 2;
    up_->setGeometry(0, 0, width(), upper);
    down_->setGeometry(0, upper, width(), height() - upper);
}

} // namespace vistrel::ui
