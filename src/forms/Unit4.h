// Output directory dialog: browses to the folder the JPEG files go to.
#pragma once

#include "toolkit/Form.h"
#include "ui_Unit4.h"

class TForm4 : public vistrel::ui::Form, public Ui::TForm4 {
    Q_OBJECT
public:
    TForm4();
};

extern TForm4* Form4;
