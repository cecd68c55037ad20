// About window: the artwork, name, version and build date, the user's login
// name, the notices, two web links, and the way to the credits.
#pragma once

#include "toolkit/Form.h"
#include "ui_AboutWindow.h"

class AboutWindow : public vistrel::ui::Form, public Ui::TForm6 {
    Q_OBJECT
public:
    AboutWindow();

    void FormActivate() override;

public slots:
    void Label3Click();
    void Label4Click();
    void Label1Click();
    void BitBtn1Click();
};

extern AboutWindow* Form6;
