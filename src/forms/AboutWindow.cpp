#include "forms/AboutWindow.h"

#include "forms/CreditsWindow.h"
#include "toolkit/ErrorBox.h"
#include "toolkit/Fonts.h"
#include "toolkit/PictureImage.h"
#include "toolkit/ShellOpenService.h"
#include "toolkit/UserNameService.h"

#include <QFontMetrics>
#include <QRegularExpression>

AboutWindow* Form6 = nullptr;

namespace {

// The product's address carries its scheme; the maker's is a bare host name.
const QString productSite = QStringLiteral("http://www.vistrel.org/");
const QString makerSite = QStringLiteral("www.brakmoor.net");

// Takes the value off a line that sets it apart from its caption by a run
// of spaces ("Version:          1.0"), into a label of its own at column x.
// Spaces line up only in the face they were counted for; on a scaled screen
// the values would start at different places. Returns null when the line
// holds no value.
QLabel* splitValue(QLabel* line, int x)
{
    static const QRegularExpression captionAndValue(QStringLiteral("^(.*\\S)( {2,})(\\S.*)$"));
    const QRegularExpressionMatch match = captionAndValue.match(line->text());
    if (!match.hasMatch())
        return nullptr;
    const QString caption = match.captured(1);
    const QString value = match.captured(3);
    auto* label = new QLabel(value, line->parentWidget());
    label->setObjectName(line->objectName() + QStringLiteral("Value"));
    label->setFont(line->font());
    label->move(x, line->y());
    label->adjustSize();
    // Read as one line, as it was written.
    label->setAccessibleName(caption + QLatin1Char(' ') + value);
    line->setText(caption);
    return label;
}

} // namespace

AboutWindow::AboutWindow()
{
    // The form description holds the client area of a 539 x 298 window with
    // a small caption and sizing frame.
    ui_.setupUi(this);
    setBorder(Border::SizeToolWin, SystemMenu);
    setPosition(Position::ScreenCenter);

    creditsLink->setFont(vistrel::ui::dialogFont(24));
    trademarkSign->setFont(vistrel::ui::dialogFont(16));
    versionValue = splitValue(ui_.Label19, userValue->x());
    compilingDateValue = splitValue(ui_.Label20, userValue->x());
    // The labels take the size of their text.
    for (QLabel* label : findChildren<QLabel*>())
        label->adjustSize();
    // The sign follows the name, which is drawn in a scalable face as wide
    // as the screen's scale makes it, and stands at the top of its letters.
    trademarkSign->move(creditsLink->x() + creditsLink->width() + 2, creditsLink->y()
                            + QFontMetrics(creditsLink->font()).ascent() - QFontMetrics(creditsLink->font()).capHeight()
                            - (QFontMetrics(trademarkSign->font()).ascent() - QFontMetrics(trademarkSign->font()).capHeight()));

    setCancelButton(closeButton);

    vistrel::ui::guarded([&] { picture->setPicture(vistrel::ui::loadJpeg(QStringLiteral(":/vistrel/about.jpg"), devicePixelRatioF())); });
}

void AboutWindow::FormActivate()
{
    userValue->setText(vistrel::ui::userNameService().userName());
    userValue->adjustSize();
    // The links come before "Close" in the Tab order, but the window opens
    // on "Close", the default button, as Enter would press it anyway.
    closeButton->setFocus();
}

void AboutWindow::onCredits()
{
    vistrel::ui::guarded([&] { Form10->showModal(); });
}

void AboutWindow::onProductSite()
{
    // Whether the desktop could open it is not reported.
    vistrel::ui::guarded([&] { vistrel::ui::shellOpenService().open(productSite); });
}

void AboutWindow::onMakerSite()
{
    vistrel::ui::guarded([&] { vistrel::ui::shellOpenService().open(makerSite); });
}

void AboutWindow::onClose()
{
    vistrel::ui::guarded([&] { closeForm(); });
}
