// Half-Life directory dialog: finds the game's folder and hands the one
// chosen with OK to `folderChosen`.
#pragma once

#include "core/InstallPathSource.h"
#include "toolkit/Form.h"
#include "ui_HalfLifeFolderDialog.h"

#include <functional>
#include <memory>
#include <string>

class HalfLifeFolderDialog : public vistrel::ui::Form {
    Q_OBJECT

    // The controls as the form description lays them out. Each keeps its
    // designer name as its object name; the names below say what it is for.
    Ui::TForm2 ui_;

public:
    vistrel::ui::DirectoryTree*& folderTree = ui_.DirectoryListBox1;
    vistrel::ui::DriveBox*& driveBox = ui_.DriveComboBox1;
    QLabel*& locateText = ui_.Label1;
    QLabel*& programHint = ui_.Label2;
    QRadioButton*& halfLifeChoice = ui_.RadioButton2;
    QRadioButton*& counterStrikeChoice = ui_.RadioButton1;
    vistrel::ui::FileListBox*& programList = ui_.FileListBox1;
    QLabel*& folderCaption = ui_.Label5;
    vistrel::ui::PathField*& folderField = ui_.Memo1;
    QPushButton*& okButton = ui_.BitBtn1;
    QPushButton*& cancelButton = ui_.BitBtn2;

    HalfLifeFolderDialog();

    // What OK does with the folder; it throws when the folder cannot be
    // used, and the dialog then asks for a valid one.
    std::function<void(const std::string& path)> folderChosen;
    // Brings the main window up as the dialog goes, by OK or Cancel; it
    // throws when it cannot, and OK then leaves the dialog open.
    std::function<void()> leaving;

    // The executable list's masks: the Linux game's executable beside the
    // Windows one, whose name the filter shows.
    static const char* const hlMask;
    static const char* const cstrikeMask;

    void FormActivate() override;

public slots:
    void onCounterStrikeChosen();
    void onHalfLifeChosen();
    void onFolderChanged();
    void onDriveChanged();
    // OK follows whether the list shows the executable, and a mark set on
    // it is taken back.
    void refreshCommands();
    void onOk();
    void onCancel();
};

extern HalfLifeFolderDialog* Form2;
