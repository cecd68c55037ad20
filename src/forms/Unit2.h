// Half-Life directory dialog: finds the game's folder and stores it in the settings.
#pragma once

#include "toolkit/Form.h"
#include "ui_Unit2.h"

class TForm2 : public vistrel::ui::Form, public Ui::TForm2 {
    Q_OBJECT
public:
    TForm2();
};

extern TForm2* Form2;
