// Credits window: a borderless, green-trimmed box with the authors' credits.
#pragma once

#include "toolkit/Form.h"
#include "ui_Unit10.h"

class TForm10 : public vistrel::ui::Form, public Ui::TForm10 {
    Q_OBJECT
public:
    TForm10();

public slots:
    void FlatButton1Click();
    void FlatButton2Click();
};

extern TForm10* Form10;
