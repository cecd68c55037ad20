#include "toolkit/Fonts.h"

#include <QApplication>
#include <QFile>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QFontMetricsF>

#include <algorithm>
#include <cstdlib>

namespace vistrel::ui {

namespace {

// A face that scales to any size.
QString scalableFamily()
{
    static const QString family = [] {
        const QStringList installed = QFontDatabase::families();
        for (const QString& candidate : {QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans Condensed"),
                                         QStringLiteral("DejaVu Sans")}) {
            if (installed.contains(candidate))
                return candidate;
        }
        return QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
    }();
    return family;
}

// The free "MS Sans Serif" when it is installed, else the empty string.
QString bitmapFamily()
{
    static const QString family = [] {
        const QString wineFont = QStringLiteral("/usr/share/wine/fonts/ms_sans_serif.ttf");
        if (QFile::exists(wineFont)) {
            const int id = QFontDatabase::addApplicationFont(wineFont);
            const QStringList families = QFontDatabase::applicationFontFamilies(id);
            if (!families.isEmpty())
                return families.front();
        }
        if (QFontDatabase::families().contains(QStringLiteral("MS Sans Serif")))
            return QStringLiteral("MS Sans Serif");
        return QString();
    }();
    return family;
}

// A screen that draws a pixel of the layout with more or fewer than one of
// its own (Xft.dpi, a Wayland output scale, QT_SCALE_FACTOR). A bitmap face
// is drawn there at its own size with scaled spacing: tiny letters spread
// apart.
bool scaledScreen()
{
    return qGuiApp != nullptr && !qFuzzyCompare(qGuiApp->devicePixelRatio(), qreal(1));
}

QString dialogFamily()
{
    const QString bitmap = bitmapFamily();
    return bitmap.isEmpty() || scaledScreen() ? scalableFamily() : bitmap;
}

// How wide the scalable face is drawn, in per cent, so that a line takes the
// room it takes in the bitmap face and the layouts stay as they are.
int scalableStretch()
{
    static const int stretch = [] {
        const QString bitmap = bitmapFamily();
        if (bitmap.isEmpty())
            return 100;
        QFont exact(bitmap);
        exact.setPixelSize(11);
        QFont scalable(scalableFamily());
        scalable.setPixelSize(11);
        const QString sample = QStringLiteral("The program will go to the taskbar while the automatic export is active.");
        const qreal scalableWidth = QFontMetricsF(scalable).horizontalAdvance(sample);
        if (scalableWidth <= 0)
            return 100;
        const int percent = qRound(100 * QFontMetricsF(exact).horizontalAdvance(sample) / scalableWidth);
        return std::clamp(percent, 80, 120);
    }();
    return stretch;
}

// A face that can be drawn bold at any size. The free "MS Sans Serif" is a
// bitmap font without a bold face, and Qt does not embolden bitmaps.
QString boldFamily()
{
    static const QString family = [] {
        const QString dialog = dialogFamily();
        const QStringList styles = QFontDatabase::styles(dialog);
        const bool hasBold = std::any_of(styles.begin(), styles.end(),
                                         [](const QString& style) { return style.contains(QLatin1String("Bold")); });
        if (hasBold || QFontDatabase::isSmoothlyScalable(dialog))
            return dialog;
        const QStringList installed = QFontDatabase::families();
        for (const QString& candidate : {QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans")}) {
            if (installed.contains(candidate))
                return candidate;
        }
        return dialog;
    }();
    return family;
}

// A face narrower than the dialog font, for texts that must fit a room
// drawn for a shorter one.
QString narrowFamily()
{
    static const QString family = [] {
        const QStringList installed = QFontDatabase::families();
        for (const QString& candidate :
             {QStringLiteral("Liberation Sans Narrow"), QStringLiteral("DejaVu Sans Condensed")}) {
            if (installed.contains(candidate))
                return candidate;
        }
        return scalableFamily();
    }();
    return family;
}

} // namespace

void installFonts()
{
    QApplication::setFont(dialogFont());
}

QFont dialogFont(int pixelSize, bool bold)
{
    QFont font(bold ? boldFamily() : dialogFamily());
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    // Every font says how wide it is drawn: one that leaves it open takes
    // the application font's stretch, which would widen a narrow face.
    font.setStretch(!bold && font.family() == scalableFamily() ? scalableStretch() : int(QFont::AnyStretch));
    // "MS Sans Serif" is a bitmap font that comes in few sizes (Wine's in one):
    // a size it does not have would be drawn in the nearest one it has, so
    // large captions take the scalable stand-in.
    if (std::abs(QFontInfo(font).pixelSize() - pixelSize) > 2)
        font.setFamily(scalableFamily());
    return font;
}

QFont fittingFont(const QString& text, int maxWidth)
{
    QFont font = dialogFont();
    if (QFontMetrics(font).horizontalAdvance(text) <= maxWidth)
        return font;
    for (int pixels = 11; pixels >= 9; --pixels) {
        font = QFont(narrowFamily());
        font.setPixelSize(pixels);
        font.setStretch(QFont::AnyStretch);
        if (QFontMetrics(font).horizontalAdvance(text) <= maxWidth)
            break;
    }
    return font;
}

QFont fixedFont()
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setStretch(QFont::AnyStretch);
    return font;
}

} // namespace vistrel::ui
