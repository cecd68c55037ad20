// The main window's tray icon, and the moves of the program into the tray and
// back: the icon is shown and the windows are taken off the screen; a
// double-click on the icon, or the main window coming back from the taskbar
// where the desktop has no tray, runs the main window's abfTrayIcon1DblClick.
#pragma once

#include "toolkit/TrayIcon.h"

#include <QObject>

class TForm1;

// Owned by the main window; null until MainWindowTray::attach has run.
extern vistrel::ui::TrayIcon* abfTrayIcon1;

class MainWindowTray : public QObject {
    Q_OBJECT
public:
    // Creates abfTrayIcon1, hidden, and from then on takes the program into
    // the tray whenever the main window is minimised. Also makes the delete
    // box's handler run on every change of the box, by code as well.
    static void attach(TForm1* mainWindow);

    // Shows the icon and hides the main window, the three dialogs, the full
    // view and the splash. Where the desktop has no tray the main window is
    // minimised instead of hidden: its taskbar entry is then the way back.
    static void moveToTray();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    using QObject::QObject;
};
