// About window.
#pragma once

#include "toolkit/Form.h"
#include "ui_Unit6.h"

// Joins the toolkit's form base with the widgets of the generated form description.
class TForm6 : public vistrel::ui::Form, public Ui::TForm6 {
    Q_OBJECT
public:
    TForm6();
};

extern TForm6* Form6;
