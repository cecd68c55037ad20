// Output directory dialog: browses to the folder the JPEG files go to, and
// stores it in the main window's settings and display.
#pragma once

#include "toolkit/Form.h"
#include "ui_OutputFolderDialog.h"

class OutputFolderDialog : public vistrel::ui::Form, public Ui::TForm4 {
    Q_OBJECT
public:
    OutputFolderDialog();

    void FormActivate() override;

public slots:
    void DirectoryListBox1Change();
    void DriveComboBox1Change();
    void BitBtn1Click();
    void BitBtn2Click();
    void BitBtn3Click();
};

extern OutputFolderDialog* Form4;
