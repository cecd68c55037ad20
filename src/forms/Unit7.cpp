#include "forms/Unit7.h"

TForm7* Form7 = nullptr;

TForm7::TForm7()
{
    // The form description holds the client area of a 273 x 146 window with
    // a small caption and sizing frame.
    setupUi(this);
    setBorder(Border::SizeToolWin, SystemMenu);
    move(423, 315);
}
