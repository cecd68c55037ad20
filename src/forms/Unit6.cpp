#include "forms/Unit6.h"

TForm6* Form6 = nullptr;

TForm6::TForm6()
{
    // The form description holds the client area of a 539 x 298 window with
    // a small caption and sizing frame.
    setupUi(this);
    setBorder(Border::SizeToolWin, SystemMenu);
    setPosition(Position::ScreenCenter);
}
