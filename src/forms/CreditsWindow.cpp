#include "forms/CreditsWindow.h"

#include "toolkit/ErrorBox.h"
#include "toolkit/Fonts.h"

CreditsWindow* Form10 = nullptr;

CreditsWindow::CreditsWindow()
{
    setupUi(this);
    setBorder(Border::None);
    setPosition(Position::ScreenCenter);
    setCancelButton(FlatButton1);
    FlatPanel1->setFont(vistrel::ui::dialogFont());
    FlatMemo1->setFont(vistrel::ui::dialogFont(13));
}

void CreditsWindow::FlatButton1Click()
{
    vistrel::ui::guarded([&] { closeForm(); });
}

void CreditsWindow::FlatButton2Click()
{
    vistrel::ui::guarded([&] { closeForm(); });
}
