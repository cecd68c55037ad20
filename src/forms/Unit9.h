// Help viewer: the English or German help file.
#pragma once

#include "toolkit/Form.h"
#include "ui_Unit9.h"

class TForm9 : public vistrel::ui::Form, public Ui::TForm9 {
    Q_OBJECT
public:
    TForm9();
};

extern TForm9* Form9;
