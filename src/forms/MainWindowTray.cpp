#include "forms/MainWindowTray.h"

#include "forms/AutomaticExport.h"

#include "toolkit/Application.h"
#include "toolkit/ErrorBox.h"
#include "toolkit/Form.h"

#include <QAction>
#include <QIcon>
#include <QMenu>
#include <QWindowStateChangeEvent>

namespace {
const QString kHint = QStringLiteral("- I Vistrel I - Automatic export");
}

MainWindowTray::MainWindowTray(vistrel::ui::Form* mainWindow)
    : QObject(mainWindow)
    , mainWindow_(mainWindow)
    , icon_(vistrel::ui::createTrayIcon(mainWindow))
{
    icon_->setHint(kHint);
    icon_->setIcon(QIcon(QStringLiteral(":/vistrel/MAINICON.png")));

    connect(icon_, &vistrel::ui::TrayIcon::activated, this, &MainWindowTray::restoreWhenAway);
    connect(icon_, &vistrel::ui::TrayIcon::availabilityChanged, this, &MainWindowTray::trayAvailabilityChanged);
    mainWindow->installEventFilter(this);

    auto* menu = new QMenu(mainWindow);
    connect(menu->addAction(QStringLiteral("Restore")), &QAction::triggered, this, &MainWindowTray::restoreWhenAway);
    stopEntry_ = menu->addAction(QStringLiteral("Stop automatic export"));
    connect(stopEntry_, &QAction::triggered, this, [this] {
        vistrel::ui::Application::instance()->whenIdle([this] {
            emit stopRequested();
            // Nothing else starts it again while the program is in the tray.
            stopEntry_->setEnabled(automaticExportActive());
        });
    });
    icon_->setMenu(menu);
}

bool MainWindowTray::iconShown() const
{
    return icon_->isVisible();
}

void MainWindowTray::attachAutomaticExport(vistrel::ui::Form* dialog, AutomaticExport* automaticExport)
{
    dialog_ = dialog;
    automaticExport_ = automaticExport;
}

bool MainWindowTray::automaticExportActive() const
{
    return automaticExport_ && automaticExport_->isActive();
}

void MainWindowTray::showAutomaticExportDialog()
{
    if (dialog_)
        dialog_->showModal();
}

void MainWindowTray::hideAutomaticExportDialog()
{
    if (dialog_)
        dialog_->hideForm();
}

bool MainWindowTray::putAway()
{
    away_ = true;
    if (!icon_->isAvailable())
        return false;
    // While the program is in the tray the timer only stops, from this menu.
    stopEntry_->setEnabled(automaticExportActive());
    icon_->show();
    return true;
}

void MainWindowTray::broughtBack()
{
    away_ = false;
    icon_->hide();
}

void MainWindowTray::showLastExport(const QString& line)
{
    icon_->setHint(kHint + QStringLiteral("\nLast export ") + line);
}

void MainWindowTray::restoreWhenAway()
{
    // A click on the icon or its menu, or the tray going away, may come while
    // a long export keeps the windows alive; it then waits for the export's
    // end instead of being lost.
    vistrel::ui::Application::instance()->whenIdle([this] {
        // Only the first report of a click finds the program away.
        if (away_)
            emit restoreRequested();
    });
}

void MainWindowTray::trayAvailabilityChanged()
{
    // The icon went with the tray: nothing on the screen leads back to the
    // hidden windows.
    if (icon_->isVisible() && !icon_->isAvailable())
        restoreWhenAway();
}

bool MainWindowTray::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::WindowStateChange)
        return false;
    auto* window = static_cast<vistrel::ui::Form*>(watched);
    const bool wasMinimized = static_cast<QWindowStateChangeEvent*>(event)->oldState() & Qt::WindowMinimized;
    const bool minimized = window->isMinimized();
    if (!window->isVisible() || wasMinimized == minimized)
        return false;
    if (minimized && !icon_->isAvailable()) {
        // Minimised without a tray: the taskbar entry stands in for the
        // icon, and restoring the window is the way back.
        away_ = true;
        return false;
    }
    // Hiding windows or running the activation step from inside the window
    // system's state change is asking for trouble: both wait for the next
    // round of the event loop, and for the end of a long export.
    QTimer::singleShot(0, this, [this, minimized] {
        vistrel::ui::Application::instance()->whenIdle([this, minimized] {
            if (minimized) {
                if (mainWindow_->isMinimized() && mainWindow_->isVisible())
                    emit goToTrayRequested();
            } else if (away_) {
                emit restoreRequested();
            }
        });
    });
    return false;
}
