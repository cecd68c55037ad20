// Full view: the previewed screenshot at its natural size, the client area covering the screen.
#pragma once

#include "toolkit/Form.h"
#include "ui_Unit3.h"

class TForm3 : public vistrel::ui::Form, public Ui::TForm3 {
    Q_OBJECT
public:
    TForm3();
};

extern TForm3* Form3;
