// Credits window: a borderless, green-trimmed box with the authors' credits.
#pragma once

#include "toolkit/Form.h"
#include "ui_CreditsWindow.h"

class CreditsWindow : public vistrel::ui::Form, public Ui::TForm10 {
    Q_OBJECT
public:
    CreditsWindow();

public slots:
    void FlatButton1Click();
    void FlatButton2Click();
};

extern CreditsWindow* Form10;
