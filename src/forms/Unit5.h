// Automatic export dialog: the interval of the timed export.
#pragma once

#include "toolkit/Form.h"
#include "ui_Unit5.h"

class TForm5 : public vistrel::ui::Form, public Ui::TForm5 {
    Q_OBJECT
public:
    TForm5();
};

extern TForm5* Form5;
