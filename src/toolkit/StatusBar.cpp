/*
 * Paints a row of sunken panels separated by a fixed gap, with the last panel stretched to the
 * bar's right edge, and keeps their texts. A text change repaints its panel at once. While a
 * screen reader listens, the panel is also queued for a NameChanged announcement, and the timer
 * and the elapsed clock hold these back to one burst per quarter second.
 */
#include "toolkit/StatusBar.h"

#include "toolkit/Accessibility.h"

#include <QAccessible>
#include <QPainter>

#include <algorithm>
#include <utility>

namespace vistrel::ui {

namespace {
constexpr int kGap = 2;
}

StatusBar::StatusBar(QWidget* parent)
    : QWidget(parent)
{
    pendingAnnouncement_.setSingleShot(true);
    connect(&pendingAnnouncement_, &QTimer::timeout, this, &StatusBar::announcePending);
}

void StatusBar::addPanel(int width, Qt::Alignment alignment, const QString& text)
{
    panels_.push_back({width, alignment, text});
    update();
}

QString StatusBar::panelText(int index) const
{
    // at throws std::out_of_range on a bad index instead of reading past the vector.
    return panels_.at(static_cast<std::size_t>(index)).text;
}

void StatusBar::setPanelText(int index, const QString& text)
{
    Panel& panel = panels_.at(static_cast<std::size_t>(index));
    // Setting the same text again neither repaints nor adds to the screen reader's queue.
    if (panel.text == text)
        return;
    panel.text = text;
    repaint(panelRect(index));
    if (accessibilityListening())
        announcePanel(index);
}

void StatusBar::announcePanel(int index)
{
    constexpr qint64 kQuietMs = 250;
    pendingPanels_.insert(index);
    // Within 250 ms of the last burst the panel waits for the rest of the quarter second: 70 ms
    // after a burst, the timer fires in 180 ms. A timer already running is left alone, so later
    // changes join its burst.
    if (lastAnnounced_.isValid() && !lastAnnounced_.hasExpired(kQuietMs)) {
        if (!pendingAnnouncement_.isActive())
            pendingAnnouncement_.start(static_cast<int>(kQuietMs - lastAnnounced_.elapsed()));
        return;
    }
    announcePending();
}

void StatusBar::announcePending()
{
    pendingAnnouncement_.stop();
    lastAnnounced_.start();
    // The set holds each panel once however often it changed, and exchange empties it as it is
    // read.
    for (const int index : std::exchange(pendingPanels_, {})) {
        // A panel is read out by its name.
        QAccessibleEvent event(this, QAccessible::NameChanged);
        event.setChild(index);
        announce(event);
    }
}

QRect StatusBar::panelRect(int index) const
{
    // Each earlier panel adds its width plus kGap: with widths 100 and 60, panel 2 starts at 164.
    int left = 0;
    for (int i = 0; i < index; ++i)
        left += panels_[static_cast<std::size_t>(i)].width + kGap;
    const bool last = index == panelCount() - 1;
    const int w = last ? width() - left : panels_.at(static_cast<std::size_t>(index)).width;
    // A last panel pushed past the bar's width gets zero width, which paintEvent skips.
    return QRect(left, kGap, std::max(w, 0), height() - kGap);
}

void StatusBar::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QColor shadow = palette().color(QPalette::Dark);
    const QColor light = palette().color(QPalette::Light);
    for (int i = 0; i < panelCount(); ++i) {
        const QRect r = panelRect(i);
        if (r.width() <= 0)
            continue;
        // A lowered panel: shadow top and left, light bottom and right.
        p.setPen(shadow);
        p.drawLine(r.topLeft(), r.topRight());
        p.drawLine(r.topLeft(), r.bottomLeft());
        p.setPen(light);
        p.drawLine(r.bottomLeft(), r.bottomRight());
        p.drawLine(r.topRight(), r.bottomRight());
        p.setPen(palette().color(QPalette::WindowText));
        const QRect textRect = r.adjusted(2, 1, -2, -1);
        p.save();
        p.setClipRect(textRect);
        p.drawText(textRect, panels_[static_cast<std::size_t>(i)].alignment | Qt::AlignVCenter,
                   panels_[static_cast<std::size_t>(i)].text);
        p.restore();
    }
}

} // namespace vistrel::ui
