// Output directory dialog: browses to the folder the JPEG files go to, and
// hands the one chosen with OK to `folderChosen`.
#pragma once

#include "toolkit/Form.h"
#include "ui_OutputFolderDialog.h"

#include <functional>
#include <string>

class OutputFolderDialog : public vistrel::ui::Form {
    Q_OBJECT

    // The controls as the form description lays them out. Each keeps its
    // designer name as its object name; the names below say what it is for.
    Ui::TForm4 ui_;

public:
    vistrel::ui::PathField*& folderField = ui_.Edit1;
    vistrel::ui::DirectoryTree*& folderTree = ui_.DirectoryListBox1;
    vistrel::ui::DriveBox*& driveBox = ui_.DriveComboBox1;
    QPushButton*& createFolderButton = ui_.BitBtn3;
    QLabel*& promptText = ui_.Label1;
    QLabel*& promptTextEnd = ui_.Label2;
    QPushButton*& okButton = ui_.BitBtn1;
    QPushButton*& backButton = ui_.BitBtn2;

    OutputFolderDialog();

    void FormActivate() override;

    // What OK does with the folder; a failure it throws leaves the dialog's
    // run to end as a failed OK does.
    std::function<void(const std::string& path)> folderChosen;

public slots:
    void onFolderChanged();
    void onDriveChanged();
    void onOk();
    void onBack();
    void onCreateFolder();
};

extern OutputFolderDialog* Form4;
