#include "toolkit/PathDisplay.h"

#include <QPainter>
#include <QStyle>
#include <QStyleOptionFrame>

namespace vistrel::ui {

namespace {

// The room QLineEdit leaves between its contents' edge and the text.
constexpr int kTextMargin = 2;

} // namespace

PathDisplay::PathDisplay(QWidget* parent)
    : PathField(parent)
{
    // Also on a disabled display, which Qt still gives its tooltip.
    connect(this, &QLineEdit::textChanged, this, [this](const QString& text) { setToolTip(text); });
}

QRect PathDisplay::textRect() const
{
    QStyleOptionFrame panel;
    initStyleOption(&panel);
    const QRect contents = style()->subElementRect(QStyle::SE_LineEditContents, &panel, this);
    return contents.marginsRemoved(textMargins()).adjusted(kTextMargin, 0, -kTextMargin, 0);
}

QString PathDisplay::shownText() const
{
    return fontMetrics().elidedText(text(), Qt::ElideMiddle, textRect().width());
}

void PathDisplay::paintEvent(QPaintEvent* event)
{
    const QString shown = shownText();
    if (shown == text()) {
        QLineEdit::paintEvent(event);
        return;
    }
    QPainter p(this);
    QStyleOptionFrame panel;
    initStyleOption(&panel);
    style()->drawPrimitive(QStyle::PE_PanelLineEdit, &panel, &p, this);
    // Placed as QLineEdit places its one line: centred, whole rows of pixels.
    const QRect r = textRect();
    const int lineHeight = fontMetrics().height();
    const QRect line(r.x(), r.y() + (r.height() - lineHeight + 1) / 2, r.width(), lineHeight);
    p.setClipRect(r);
    p.setPen(palette().color(QPalette::Text));
    p.drawText(line, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, shown);
}

} // namespace vistrel::ui
