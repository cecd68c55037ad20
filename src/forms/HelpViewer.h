// Help viewer: the English or German help file, chosen with two flag buttons.
#pragma once

#include "toolkit/Form.h"
#include "ui_HelpViewer.h"

#include <QButtonGroup>
#include <QStringList>

#include <functional>

class HelpViewer : public vistrel::ui::Form {
    Q_OBJECT

    // The controls as the form description lays them out. Each keeps its
    // designer name as its object name; the names below say what it is for.
    Ui::TForm9 ui_;

public:
    QPlainTextEdit*& helpText = ui_.Memo1;
    vistrel::ui::SpeedButton*& englishButton = ui_.SpeedButton1;
    vistrel::ui::SpeedButton*& germanButton = ui_.SpeedButton2;
    QPushButton*& closeButton = ui_.BitBtn1;

    HelpViewer();


    // The two flags: one of them down at most.
    QButtonGroup* flagGroup;

    void FormActivate() override;

public slots:
    void onEnglish();
    void onGerman();
    void onClose();

private:
    // Replaces the text with the file's; tells the user when there is none
    // and leaves the text as it was.
    void loadHelpFile(const QString& name);
};

extern HelpViewer* Form9;
