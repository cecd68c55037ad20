// Help viewer: the English or German help file, chosen with two flag buttons.
#pragma once

#include "toolkit/Form.h"
#include "ui_HelpViewer.h"

#include <QButtonGroup>
#include <QStringList>

#include <functional>

class HelpViewer : public vistrel::ui::Form, public Ui::TForm9 {
    Q_OBJECT
public:
    HelpViewer();


    // The two flags: one of them down at most.
    QButtonGroup* Group1;

    void FormActivate() override;

public slots:
    void SpeedButton1Click();
    void SpeedButton2Click();
    void BitBtn1Click();

private:
    // Replaces the text with the file's; tells the user when there is none
    // and leaves the text as it was.
    void loadHelpFile(const QString& name);
};

extern HelpViewer* Form9;
