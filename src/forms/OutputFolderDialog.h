// Output directory dialog: browses to the folder the JPEG files go to, and
// hands the one chosen with OK to `folderChosen`.
#pragma once

#include "toolkit/Form.h"
#include "ui_OutputFolderDialog.h"

#include <functional>
#include <string>

class OutputFolderDialog : public vistrel::ui::Form, public Ui::TForm4 {
    Q_OBJECT
public:
    OutputFolderDialog();

    void FormActivate() override;

    // What OK does with the folder; a failure it throws leaves the dialog's
    // run to end as a failed OK does.
    std::function<void(const std::string& path)> folderChosen;

public slots:
    void DirectoryListBox1Change();
    void DriveComboBox1Change();
    void BitBtn1Click();
    void BitBtn2Click();
    void BitBtn3Click();
};

extern OutputFolderDialog* Form4;
