// Half-Life directory dialog: finds the game's folder and stores it in the
// main window's settings, display and screenshot list.
#pragma once

#include "core/InstallPathSource.h"
#include "toolkit/Form.h"
#include "ui_HalfLifeFolderDialog.h"


#include <functional>
#include <memory>

class HalfLifeFolderDialog : public vistrel::ui::Form, public Ui::TForm2 {
    Q_OBJECT
public:
    HalfLifeFolderDialog();

    // Keeps "OK" in step with the executable list, every 100 ms from
    // creation to the end, also while the dialog is hidden.


    // The executable list's masks: the Linux game's executable beside the
    // Windows one, whose name the filter shows.
    static const char* const hlMask;
    static const char* const cstrikeMask;

    void FormActivate() override;

public slots:
    void RadioButton1Click();
    void RadioButton2Click();
    void DirectoryListBox1Change();
    void DriveComboBox1Change();
    void refreshCommands();
    void BitBtn1Click();
    void BitBtn2Click();
};

extern HalfLifeFolderDialog* Form2;
