// The splash window, and the application's main window: it is created first,
// the event loop shows it, and closing it ends the program. Three seconds
// after its creation it hands over to the main window.
#pragma once

#include "toolkit/Form.h"
#include "ui_SplashWindow.h"

#include <QTimer>

class SplashWindow : public vistrel::ui::Form, public Ui::TForm8 {
    Q_OBJECT
public:
    SplashWindow();

    QTimer* Timer1;

public slots:
    void Timer1Timer();
};

extern SplashWindow* Form8;
