#include "toolkit/Gauge.h"

#include "toolkit/Accessibility.h"

#include "toolkit/Fonts.h"

#include <QAccessible>
#include <QPainter>

#include <algorithm>
#include <cstdlib>
#include <cstdint>

namespace vistrel::ui {

Gauge::Gauge(QWidget* parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
}

int Gauge::percent() const
{
    if (maximum_ <= 0)
        return 0;
    return static_cast<int>(std::int64_t{progress_} * 100 / maximum_);
}

void Gauge::setProgressMaximum(int maximum)
{
    const int before = percent();
    maximum_ = std::max(maximum, 0);
    progress_ = std::min(progress_, maximum_);
    // repaint(), not update(): the batch holds the event loop until it ends.
    repaint();
    announceValue(before);
}

void Gauge::addProgress(int delta)
{
    const int before = percent();
    const std::int64_t sum = std::int64_t{progress_} + delta;
    progress_ = static_cast<int>(std::clamp<std::int64_t>(sum, 0, maximum_));
    repaint();
    announceValue(before);
}

void Gauge::announceValue(int percentBefore)
{
    const int now = percent();
    if (now == percentBefore || !accessibilityListening())
        return;
    if (now != 0 && now != 100 && std::abs(now - announced_) < 10)
        return;
    announced_ = now;
    QAccessibleValueChangeEvent event(this, now);
    announce(event);
}

void Gauge::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QColor face = palette().color(QPalette::Button);
    const QColor bar(0, 0, 128);

    // Single border, then the bar inside it.
    p.setPen(palette().color(QPalette::WindowText));
    p.setBrush(face);
    p.drawRect(rect().adjusted(0, 0, -1, -1));
    const QRect inner = rect().adjusted(1, 1, -1, -1);
    const int filled = maximum_ > 0 ? static_cast<int>(std::int64_t{inner.width()} * progress_ / maximum_) : 0;
    const QRect barRect(inner.left(), inner.top(), filled, inner.height());
    p.fillRect(barRect, bar);

    // The text in the bar's colour over the face, and in the face's colour
    // over the bar, so that it reads the same wherever the bar ends.
    const QString text = QStringLiteral("%1%").arg(percent());
    p.setFont(dialogFont(13, true));
    p.setPen(bar);
    p.setClipRect(inner.adjusted(filled, 0, 0, 0));
    p.drawText(inner, Qt::AlignCenter, text);
    p.setPen(face);
    p.setClipRect(barRect);
    p.drawText(inner, Qt::AlignCenter, text);
}

} // namespace vistrel::ui
