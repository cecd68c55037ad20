/*
 * Draws a checkable picture button. Its two-pixel bevel swaps colours between up and down, the
 * icon is centred and shifted by a pixel while down, and a focus frame sits inside the bevel. Each
 * toggle is reported to assistive technology as a change of the checked state.
 */
#include "toolkit/SpeedButton.h"

#include "toolkit/Accessibility.h"

#include "toolkit/FocusFrame.h"

#include <QAccessible>
#include <QPainter>

namespace vistrel::ui {

SpeedButton::SpeedButton(QWidget* parent)
    : QAbstractButton(parent)
{
    setCheckable(true);
    // A click never takes the focus from the control being worked in.
    setFocusPolicy(Qt::TabFocus);
    connect(this, &QAbstractButton::toggled, this, [this] {
        // No accessibility event is built or sent while nothing listens.
        if (!accessibilityListening())
            return;
        QAccessible::State changed;
        // Only the checked flag is set in the change mask: it names the state that changed, not
        // its new value.
        changed.checked = true;
        QAccessibleStateChangeEvent event(this, changed);
        announce(event);
    });
}

QSize SpeedButton::sizeHint() const
{
    // Two pixels of bevel on each side: a 16×16 icon asks for 20×20.
    return iconSize() + QSize(4, 4);
}

void SpeedButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const bool down = isDown() || isChecked();
    const QPalette& pal = palette();
    const QRect r = rect();
    p.fillRect(r, pal.color(QPalette::Button));

    // Two-pixel edge: light above and left, dark below and right when up;
    // the other way round when down.
    const QColor outerTopLeft = down ? pal.color(QPalette::Shadow) : pal.color(QPalette::Light);
    const QColor innerTopLeft = down ? pal.color(QPalette::Dark) : pal.color(QPalette::Midlight);
    const QColor outerBottomRight = down ? pal.color(QPalette::Light) : pal.color(QPalette::Shadow);
    const QColor innerBottomRight = down ? pal.color(QPalette::Midlight) : pal.color(QPalette::Dark);
    // For rect(), right() and bottom() are width − 1 and height − 1, so the bevel lines fall on
    // the widget's outermost pixels.
    const int right = r.right();
    const int bottom = r.bottom();
    p.setPen(outerTopLeft);
    p.drawLine(0, 0, right - 1, 0);
    p.drawLine(0, 0, 0, bottom - 1);
    p.setPen(innerTopLeft);
    p.drawLine(1, 1, right - 2, 1);
    p.drawLine(1, 1, 1, bottom - 2);
    p.setPen(outerBottomRight);
    p.drawLine(0, bottom, right, bottom);
    p.drawLine(right, 0, right, bottom);
    p.setPen(innerBottomRight);
    p.drawLine(1, bottom - 1, right - 1, bottom - 1);
    p.drawLine(right - 1, 1, right - 1, bottom - 1);

    const QSize size = iconSize();
    QPoint topLeft((r.width() - size.width()) / 2, (r.height() - size.height()) / 2);
    if (down)
        topLeft += QPoint(1, 1);
    const QIcon::Mode mode = isEnabled() ? QIcon::Normal : QIcon::Disabled;
    icon().paint(&p, QRect(topLeft, size), Qt::AlignCenter, mode);
    if (hasFocus())
        drawFocusFrame(p, this, r.adjusted(2, 2, -2, -2));
}

} // namespace vistrel::ui
