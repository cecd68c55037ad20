// Automatic export dialog: sets the interval of the timed export and starts
// it; the export itself (its clock, whether it runs) is AutomaticExport's.
#pragma once

#include "forms/AutomaticExport.h"
#include "toolkit/Form.h"
#include "ui_AutomaticExportDialog.h"

class AutomaticExportDialog : public vistrel::ui::Form {
    Q_OBJECT

    // The controls as the form description lays them out. Each keeps its
    // designer name as its object name; the names below say what it is for.
    Ui::TForm5 ui_;

public:
    vistrel::ui::ClickLabel*& helpFileLink = ui_.Label14;
    vistrel::ui::IntEdit*& minutesField = ui_.IntEdit1;
    vistrel::ui::UpDown*& minutesUpDown = ui_.UpDown1;
    QCheckBox*& startWithSessionBox = ui_.CheckBox1;
    QPushButton*& activateButton = ui_.BitBtn1;
    QPushButton*& backButton = ui_.BitBtn2;

    AutomaticExportDialog();

    void FormCreate() override;

    // The export this dialog starts; the field shows its interval.
    void setAutomaticExport(AutomaticExport* automaticExport);

signals:
    // "Activate" started the export: the windows go to the tray.
    void activated();

public slots:
    void onActivate();
    void onBack();
    void onHelpFileLink();
    void onHelpFileLinkDown();
    void onHelpFileLinkUp();
    void onMouseMove();
    // "Start with the session, in the tray": writes or removes the desktop's
    // autostart entry, which starts the program with --tray.
    void onStartWithSessionToggled();

protected:
    void mouseMoveEvent(QMouseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    AutomaticExport* automaticExport_ = nullptr;
};

extern AutomaticExportDialog* Form5;
