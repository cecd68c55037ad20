// The splash window, and the application's main window: it is created first,
// the event loop shows it, and closing it ends the program. Three seconds
// after its creation it hands over to the main window.
#pragma once

#include "toolkit/Form.h"
#include "ui_SplashWindow.h"

#include <QTimer>

class SplashWindow : public vistrel::ui::Form {
    Q_OBJECT

    // The controls as the form description lays them out. Each keeps its
    // designer name as its object name; the names below say what it is for.
    Ui::TForm8 ui_;

public:
    QLabel*& picture = ui_.Image1;

    SplashWindow();

    QTimer* handOverTimer;

public slots:
    void handOver();
};

extern SplashWindow* Form8;
