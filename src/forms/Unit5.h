// Automatic export dialog: the interval of the timed export, and the timer
// that runs it. Whether automatic export is active is recorded nowhere but in
// whether Timer1 runs.
#pragma once

#include "toolkit/Form.h"
#include "ui_Unit5.h"

#include <QTimer>

class TForm5 : public vistrel::ui::Form, public Ui::TForm5 {
    Q_OBJECT
public:
    TForm5();

    // Off at start; each tick runs the main window's Export all.
    QTimer* Timer1;

    void FormCreate() override;

    // Activate's steps before the windows go: the delete box locked, the
    // timer on at the field's interval, which the settings then remember,
    // as they remember that the automatic export runs.
    void startAutomaticExport();
    // The settings remember that it no longer runs.
    void automaticExportStopped();
    // A start with --tray: the automatic export at the interval used last,
    // and the windows straight into the tray.
    void startInTray();

public slots:
    void BitBtn1Click();
    void BitBtn2Click();
    void Label14Click();
    void Label14MouseDown();
    void Label14MouseUp();
    void FormMouseMove();
    void Timer1Timer();
    // "Start with the session, in the tray": writes or removes the desktop's
    // autostart entry, which starts the program with --tray.
    void CheckBox1Click();

protected:
    void mouseMoveEvent(QMouseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    bool exportRunning_ = false;
};

extern TForm5* Form5;
