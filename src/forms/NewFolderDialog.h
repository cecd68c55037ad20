// Folder creation dialog: makes a new folder below the output directory
// dialog's folder and selects it there.
#pragma once

#include "toolkit/Form.h"
#include "ui_NewFolderDialog.h"


class NewFolderDialog : public vistrel::ui::Form {
    Q_OBJECT

    // The controls as the form description lays them out. Each keeps its
    // designer name as its object name; the names below say what it is for.
    Ui::TForm7 ui_;

public:
    QLabel*& placeText = ui_.Label2;
    QLabel*& promptText = ui_.Label1;
    QLineEdit*& nameField = ui_.Edit1;
    QPushButton*& okButton = ui_.BitBtn1;
    QPushButton*& backButton = ui_.BitBtn2;

    NewFolderDialog();

    // Keeps "OK" in step with the name field, every 10 ms from creation to
    // the end, also while the dialog is hidden.

    void FormActivate() override;
    // Moves the dialog next to a field of another window, below it where the
    // screen has room, else above it, so that the field stays in view.
    void placeBeside(const QWidget* field);

public slots:
    void refreshCommands();
    void onOk();
    void onBack();
};

extern NewFolderDialog* Form7;
