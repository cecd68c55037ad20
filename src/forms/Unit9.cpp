#include "forms/Unit9.h"

TForm9* Form9 = nullptr;

TForm9::TForm9()
{
    // The form description holds the client area of a 428 x 406 window with
    // a small caption and sizing frame.
    setupUi(this);
    setBorder(Border::SizeToolWin, SystemMenu);
    setPosition(Position::ScreenCenter);
}
