#include "forms/MainWindowTray.h"

#include "forms/Unit1.h"
#include "forms/Unit2.h"
#include "forms/Unit3.h"
#include "forms/Unit4.h"
#include "forms/Unit5.h"
#include "forms/Unit8.h"
#include "toolkit/BusyScope.h"
#include "toolkit/ErrorBox.h"

#include <QIcon>
#include <QTimer>
#include <QWindowStateChangeEvent>

vistrel::ui::TrayIcon* abfTrayIcon1 = nullptr;

void MainWindowTray::attach(TForm1* mainWindow)
{
    abfTrayIcon1 = vistrel::ui::createTrayIcon(mainWindow);
    abfTrayIcon1->setHint(QStringLiteral("- I Vistrel I - Automatic export"));
    abfTrayIcon1->setIcon(QIcon(QStringLiteral(":/vistrel/MAINICON.png")));
    connect(abfTrayIcon1, &vistrel::ui::TrayIcon::doubleClicked, mainWindow, &TForm1::abfTrayIcon1DblClick);

    mainWindow->installEventFilter(new MainWindowTray(mainWindow));
}

void MainWindowTray::moveToTray()
{
    abfTrayIcon1->show();
    if (abfTrayIcon1->isAvailable())
        Form1->hideForm();
    else
        Form1->showMinimized();
    Form2->hideForm();
    Form3->hideForm();
    Form4->hideForm();
    Form5->hideForm();
    Form8->hideForm();
}

bool MainWindowTray::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::WindowStateChange)
        return false;
    auto* window = static_cast<TForm1*>(watched);
    const bool wasMinimized = static_cast<QWindowStateChangeEvent*>(event)->oldState() & Qt::WindowMinimized;
    const bool minimized = window->isMinimized();
    if (!window->isVisible())
        return false;
    // Hiding windows or running the activation step from inside the window
    // system's state change is asking for trouble; both wait for the next
    // round of the event loop. A state change during a long export (the
    // window manager's minimise button) waits for the export's end: only a
    // timer is held back that long, a queued call would be refused.
    const int later = vistrel::ui::BusyScope::active() ? 1 : 0;
    if (!wasMinimized && minimized && abfTrayIcon1->isAvailable()) {
        QTimer::singleShot(later, window, [window] {
            vistrel::ui::guarded([&] {
                if (window->isMinimized() && window->isVisible())
                    moveToTray();
            });
        });
    } else if (wasMinimized && !minimized && !abfTrayIcon1->isAvailable()) {
        QTimer::singleShot(later, window, [window] { window->abfTrayIcon1DblClick(); });
    }
    return false;
}
