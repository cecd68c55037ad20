// Credits window.
#pragma once

#include "toolkit/Form.h"
#include "ui_Unit10.h"

class TForm10 : public vistrel::ui::Form, public Ui::TForm10 {
    Q_OBJECT
public:
    TForm10();
};

extern TForm10* Form10;
