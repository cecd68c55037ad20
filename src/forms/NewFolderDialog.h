// Folder creation dialog: makes a new folder below the output directory
// dialog's folder and selects it there.
#pragma once

#include "toolkit/Form.h"
#include "ui_NewFolderDialog.h"


class NewFolderDialog : public vistrel::ui::Form, public Ui::TForm7 {
    Q_OBJECT
public:
    NewFolderDialog();

    // Keeps "OK" in step with the name field, every 10 ms from creation to
    // the end, also while the dialog is hidden.

    void FormActivate() override;
    // Moves the dialog next to a field of another window, below it where the
    // screen has room, else above it, so that the field stays in view.
    void placeBeside(const QWidget* field);

public slots:
    void refreshCommands();
    void BitBtn1Click();
    void BitBtn2Click();
};

extern NewFolderDialog* Form7;
