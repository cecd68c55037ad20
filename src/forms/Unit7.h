// Folder creation dialog: makes a new folder below the output directory dialog's folder.
#pragma once

#include "toolkit/Form.h"
#include "ui_Unit7.h"

class TForm7 : public vistrel::ui::Form, public Ui::TForm7 {
    Q_OBJECT
public:
    TForm7();
};

extern TForm7* Form7;
