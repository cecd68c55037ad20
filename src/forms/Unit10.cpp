#include "forms/Unit10.h"

TForm10* Form10 = nullptr;

TForm10::TForm10()
{
    setupUi(this);
    setBorder(Border::None);
    setPosition(Position::ScreenCenter);
}
