// The main window: the window the user works in. It holds the settings text
// and the single-instance guard, and carries every command of the program.
#pragma once

#include "core/SettingsText.h"
#include "toolkit/Form.h"
#include "toolkit/OneInstance.h"
#include "ui_Unit1.h"

#include <functional>
#include <string>

class TForm1 : public vistrel::ui::Form, public Ui::TForm1 {
    Q_OBJECT
public:
    TForm1();

    // Line 0 the output directory, line 1 the Half-Life directory.
    vistrel::SettingsText Memo2;
    vistrel::ui::OneInstance abfOneInstance1;

    // Where the settings file is; built anew at each use. Tests point it
    // into a folder of their own.
    static std::function<std::string()> settingsFile;

    void FormCreate() override;
    void FormCloseQuery(bool& canClose) override;
    void FormClose() override;

public slots:
    void FormActivate() override;
    void BitBtn2Click();
};

extern TForm1* Form1;
