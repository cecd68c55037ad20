#include "toolkit/Fonts.h"

#include <QApplication>
#include <QFile>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>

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

QString dialogFamily()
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
        return scalableFamily();
    }();
    return family;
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
        if (QFontMetrics(font).horizontalAdvance(text) <= maxWidth)
            break;
    }
    return font;
}

QFont fixedFont()
{
    return QFontDatabase::systemFont(QFontDatabase::FixedFont);
}

} // namespace vistrel::ui
