#include "forms/Unit5.h"

TForm5* Form5 = nullptr;

TForm5::TForm5()
{
    // The form description holds the client area of a 273 x 291 window with
    // a small caption and sizing frame.
    setupUi(this);
    setBorder(Border::SizeToolWin, SystemMenu);
    move(364, 208);
}
