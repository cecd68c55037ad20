/*
 * Sets up the borderless, screen-centred credits window. Both of its buttons just close it, and
 * the first is also the form's cancel button.
 */
#include "forms/Unit10.h"

#include "toolkit/ErrorBox.h"
#include "toolkit/Fonts.h"

TForm10* Form10 = nullptr;

TForm10::TForm10()
{
    setupUi(this);
    setBorder(Border::None);
    setPosition(Position::ScreenCenter);
    setCancelButton(FlatButton1);
    FlatPanel1->setFont(vistrel::ui::dialogFont());
    FlatMemo1->setFont(vistrel::ui::dialogFont(13));
}

void TForm10::FlatButton1Click()
{
    vistrel::ui::guarded([&] { closeForm(); });
}

void TForm10::FlatButton2Click()
{
    vistrel::ui::guarded([&] { closeForm(); });
}
