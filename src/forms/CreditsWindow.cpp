#include "forms/CreditsWindow.h"

#include "toolkit/ErrorBox.h"
#include "toolkit/Fonts.h"

CreditsWindow* Form10 = nullptr;

CreditsWindow::CreditsWindow()
{
    ui_.setupUi(this);
    setBorder(Border::None);
    setPosition(Position::ScreenCenter);
    setCancelButton(closeCrossButton);
    titlePanel->setFont(vistrel::ui::dialogFont());
    creditsText->setFont(vistrel::ui::dialogFont(13));
    // Read with the window as it opens, since the focus goes to its button.
    setAccessibleDescription(creditsText->toPlainText().simplified());
}

void CreditsWindow::onCloseCross()
{
    vistrel::ui::guarded([&] { closeForm(); });
}

void CreditsWindow::onOk()
{
    vistrel::ui::guarded([&] { closeForm(); });
}
