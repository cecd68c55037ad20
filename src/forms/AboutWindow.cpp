#include "forms/AboutWindow.h"

#include "forms/CreditsWindow.h"
#include "toolkit/ErrorBox.h"
#include "toolkit/Fonts.h"
#include "toolkit/PictureImage.h"
#include "toolkit/ShellOpenService.h"
#include "toolkit/UserNameService.h"

AboutWindow* Form6 = nullptr;

namespace {

// The product's address carries its scheme; the maker's is a bare host name.
const QString productSite = QStringLiteral("http://www.vistrel.org/");
const QString makerSite = QStringLiteral("www.brakmoor.net");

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
    // The labels take the size of their text.
    for (QLabel* label : findChildren<QLabel*>())
        label->adjustSize();

    setCancelButton(closeButton);

    vistrel::ui::guarded([&] { picture->setPicture(vistrel::ui::loadJpeg(QStringLiteral(":/vistrel/about.jpg"))); });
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
