#include "forms/MainWindowTray.h"

#include "toolkit/Application.h"
#include "toolkit/BusyScope.h"
#include "toolkit/ErrorBox.h"
#include "toolkit/Form.h"

#include <QAction>
#include <QIcon>
#include <QMenu>
#include <QPointer>
#include <QTimer>
#include <QWindowStateChangeEvent>

vistrel::ui::TrayIcon* abfTrayIcon1 = nullptr;

namespace {

struct Parts {
    QPointer<vistrel::ui::Form> mainWindow;
    std::function<void()> goToTray;
    std::function<void()> restore;
    std::function<void()> stop;
    QPointer<QAction> stopEntry;
    QPointer<QTimer> trayCheck;
    QPointer<vistrel::ui::Form> dialog;
    QPointer<QTimer> ticks;
};

Parts& parts()
{
    static Parts p;
    return p;
}

void restore()
{
    if (parts().restore)
        parts().restore();
}

// A click on the icon or its menu may come while a long export keeps the
// windows alive; it then waits for the export's end instead of being lost.
void whenIdle(std::function<void()> action)
{
    if (auto* app = vistrel::ui::Application::instance())
        app->whenIdle(std::move(action));
    else
        action();
}

} // namespace

void MainWindowTray::attach(vistrel::ui::Form* mainWindow, std::function<void()> goToTray,
                            std::function<void()> restore, std::function<void()> stop)
{
    Parts& p = parts();
    p.mainWindow = mainWindow;
    p.goToTray = std::move(goToTray);
    p.restore = std::move(restore);
    p.stop = std::move(stop);

    abfTrayIcon1 = vistrel::ui::createTrayIcon(mainWindow);
    abfTrayIcon1->setHint(QStringLiteral("- I Vistrel I - Automatic export"));
    abfTrayIcon1->setIcon(QIcon(QStringLiteral(":/vistrel/MAINICON.png")));

    auto* glue = new MainWindowTray(mainWindow);
    connect(abfTrayIcon1, &vistrel::ui::TrayIcon::activated, glue, [] {
        whenIdle([] {
            // Only the first report of a click finds the program in the tray.
            if (abfTrayIcon1->isVisible())
                ::restore();
        });
    });
    mainWindow->installEventFilter(glue);

    auto* menu = new QMenu(mainWindow);
    connect(menu->addAction(QStringLiteral("Restore")), &QAction::triggered, glue, [] {
        whenIdle([] {
            if (abfTrayIcon1->isVisible())
                ::restore();
        });
    });
    p.stopEntry = menu->addAction(QStringLiteral("Stop automatic export"));
    connect(p.stopEntry, &QAction::triggered, glue, [] {
        whenIdle([] {
            if (parts().stop)
                parts().stop();
            // Nothing else starts it again while the program is in the tray.
            if (parts().stopEntry)
                parts().stopEntry->setEnabled(automaticExportActive());
        });
    });
    abfTrayIcon1->setMenu(menu);

    // Asking the tray costs a round trip to the panel, and it is the only
    // thing that wakes the program between exports in the tray; every two
    // seconds is soon enough for a user who lost the panel.
    p.trayCheck = new QTimer(mainWindow);
    p.trayCheck->setInterval(2000);
    connect(p.trayCheck, &QTimer::timeout, glue, &MainWindowTray::checkTray);

    if (auto* app = vistrel::ui::Application::instance()) {
        app->setRestoreFromTray([] {
            // Without a tray the program waits minimised on the taskbar, and
            // restoring the minimised window is the way back.
            if (abfTrayIcon1 == nullptr || !abfTrayIcon1->isVisible() || !abfTrayIcon1->isAvailable())
                return false;
            ::restore();
            return true;
        });
    }
}

void MainWindowTray::attachAutomaticExport(vistrel::ui::Form* dialog, QTimer* ticks)
{
    parts().dialog = dialog;
    parts().ticks = ticks;
}

bool MainWindowTray::automaticExportActive()
{
    return parts().ticks && parts().ticks->isActive();
}

void MainWindowTray::stopAutomaticExport()
{
    if (parts().ticks)
        parts().ticks->stop();
}

void MainWindowTray::showAutomaticExportDialog()
{
    if (parts().dialog)
        parts().dialog->showModal();
}

void MainWindowTray::hideAutomaticExportDialog()
{
    if (parts().dialog)
        parts().dialog->hideForm();
}

void MainWindowTray::showIcon()
{
    // While the program is in the tray the timer only stops, from this menu.
    if (parts().stopEntry)
        parts().stopEntry->setEnabled(automaticExportActive());
    abfTrayIcon1->show();
    // Without a tray the main window stays on the taskbar, the way back.
    if (parts().trayCheck && abfTrayIcon1->isAvailable())
        parts().trayCheck->start();
}

void MainWindowTray::removeIcon()
{
    if (parts().trayCheck)
        parts().trayCheck->stop();
    abfTrayIcon1->hide();
}

void MainWindowTray::checkTray()
{
    vistrel::ui::guarded([&] {
        if (!abfTrayIcon1->isVisible()) {
            parts().trayCheck->stop();
            return;
        }
        // The icon went with the tray: nothing on the screen leads back to
        // the hidden windows.
        if (!abfTrayIcon1->isAvailable())
            ::restore();
    });
}

bool MainWindowTray::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::WindowStateChange)
        return false;
    auto* window = static_cast<vistrel::ui::Form*>(watched);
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
                if (window->isMinimized() && window->isVisible() && parts().goToTray)
                    parts().goToTray();
            });
        });
    } else if (wasMinimized && !minimized && !abfTrayIcon1->isAvailable()) {
        QTimer::singleShot(later, window, [] { ::restore(); });
    }
    return false;
}
