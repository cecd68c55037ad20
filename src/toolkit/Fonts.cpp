#include "toolkit/Fonts.h"

#include <QApplication>
#include <QFile>
#include <QFontDatabase>

namespace vistrel::ui {

namespace {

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
        const QStringList installed = QFontDatabase::families();
        for (const QString& candidate : {QStringLiteral("MS Sans Serif"), QStringLiteral("Liberation Sans"),
                                         QStringLiteral("DejaVu Sans Condensed"), QStringLiteral("DejaVu Sans")}) {
            if (installed.contains(candidate))
                return candidate;
        }
        return QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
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
    QFont font(dialogFamily());
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    return font;
}

QFont fixedFont()
{
    return QFontDatabase::systemFont(QFontDatabase::FixedFont);
}

} // namespace vistrel::ui
