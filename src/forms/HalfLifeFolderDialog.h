// Half-Life directory dialog: finds the game's folder and hands the one
// chosen with OK to `folderChosen`.
#pragma once

#include "core/InstallPathSource.h"
#include "toolkit/Form.h"
#include "ui_HalfLifeFolderDialog.h"

#include <functional>
#include <memory>
#include <string>

class HalfLifeFolderDialog : public vistrel::ui::Form, public Ui::TForm2 {
    Q_OBJECT
public:
    HalfLifeFolderDialog();

    // What OK does with the folder; it throws when the folder cannot be
    // used, and the dialog then asks for a valid one.
    std::function<void(const std::string& path)> folderChosen;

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
    // OK follows whether the list shows the executable, and a mark set on
    // it is taken back.
    void refreshCommands();
    void BitBtn1Click();
    void BitBtn2Click();
};

extern HalfLifeFolderDialog* Form2;
