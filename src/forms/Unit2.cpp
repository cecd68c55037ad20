/*
 * Sets up the Half-Life directory dialog as a centred, always-on-top tool window.
 */
#include "forms/Unit2.h"

TForm2* Form2 = nullptr;

TForm2::TForm2()
{
    setupUi(this);
    setBorder(Border::ToolWindow, 0);
    setStayOnTop(true);
    setPosition(Position::ScreenCenter);
}
