// Credits window: a borderless, green-trimmed box with the authors' credits.
#pragma once

#include "toolkit/Form.h"
#include "ui_CreditsWindow.h"

class CreditsWindow : public vistrel::ui::Form {
    Q_OBJECT

    // The controls as the form description lays them out. Each keeps its
    // designer name as its object name; the names below say what it is for.
    Ui::TForm10 ui_;

public:
    vistrel::ui::FlatPanel*& titlePanel = ui_.FlatPanel1;
    vistrel::ui::FlatMemo*& creditsText = ui_.FlatMemo1;
    vistrel::ui::FlatButton*& closeCrossButton = ui_.FlatButton1;
    vistrel::ui::FlatButton*& okButton = ui_.FlatButton2;

    CreditsWindow();

public slots:
    void onCloseCross();
    void onOk();
};

extern CreditsWindow* Form10;
