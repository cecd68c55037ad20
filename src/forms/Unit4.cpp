#include "forms/Unit4.h"

TForm4* Form4 = nullptr;

TForm4::TForm4()
{
    // The form description holds the client area of a 379 x 187 window with
    // a small caption and sizing frame.
    setupUi(this);
    setBorder(Border::SizeToolWin, SystemMenu);
    setPosition(Position::ScreenCenter);
}
