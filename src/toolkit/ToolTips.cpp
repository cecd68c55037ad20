/*
 * An application-wide event filter, installed once and owned by the application, checks each Show
 * event of a plain-text tooltip label wider than its screen's available area. For such a tip it
 * inserts zero-width spaces after slashes through breakableText, turns on word wrap, caps the
 * width at the screen's, and moves the tip back inside the area. The filter always returns false,
 * so the tooltip is still shown normally.
 */
#include "toolkit/ToolTips.h"

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace vistrel::ui {

namespace {

// An invisible character where word wrap may break the line.
constexpr QChar zeroWidthSpace(0x200B);

class ToolTipWrapping : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Show)
            return false;
        // Qt's tooltip is a label in a window of the tooltip kind.
        auto* tip = qobject_cast<QLabel*>(watched);
        if (tip == nullptr || tip->windowType() != Qt::ToolTip)
            return false;
        const QScreen* screen = tip->screen();
        // Rich text is left alone, so its markup is not broken apart.
        if (screen == nullptr || tip->textFormat() == Qt::RichText || Qt::mightBeRichText(tip->text()))
            return false;
        const QRect room = screen->availableGeometry();
        if (tip->width() <= room.width())
            return false;
        // Word wrap alone would not break a path; the label then takes the
        // width its wrapped text needs, up to the screen's.
        if (!tip->text().contains(zeroWidthSpace))
            tip->setText(breakableText(tip->text()));
        tip->setWordWrap(true);
        tip->setMaximumWidth(room.width());
        tip->resize(tip->sizeHint().boundedTo(room.size()));
        QPoint at = tip->pos();
        // Example: on a 1920-wide area starting at 0, a tip resized to 1920 wide gives clamp(x, 0,
        // 0), so it sits at the left edge.
        at.setX(std::clamp(at.x(), room.left(), room.right() + 1 - tip->width()));
        at.setY(std::clamp(at.y(), room.top(), std::max(room.top(), room.bottom() + 1 - tip->height())));
        tip->move(at);
        return false;
    }
};

} // namespace

void installToolTipWrapping()
{
    // A second call returns here, so the filter is never installed twice.
    static ToolTipWrapping* filter = nullptr;
    if (filter != nullptr || qApp == nullptr)
        return;
    filter = new ToolTipWrapping(qApp);
    qApp->installEventFilter(filter);
}

QString breakableText(const QString& text)
{
    QString broken;
    broken.reserve(text.size() + text.size() / 8);
    for (const QChar c : text) {
        broken += c;
        if (c == QLatin1Char('/'))
            broken += zeroWidthSpace;
    }
    return broken;
}

} // namespace vistrel::ui
