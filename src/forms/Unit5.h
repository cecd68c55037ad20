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

public slots:
    void BitBtn1Click();
    void BitBtn2Click();
    void Label14Click();
    void Label14MouseDown();
    void Label14MouseUp();
    void FormMouseMove();
    void Timer1Timer();

protected:
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    bool exportRunning_ = false;
};

extern TForm5* Form5;
