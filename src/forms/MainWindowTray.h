// The automatic export's place between the main window and its dialog: the
// main window's tray icon, the dialog with its tick timer, and the ways back
// from the tray. Both windows call in here and this calls neither by name,
// so the dialog depends on the main window and both depend on this, never
// the other way round.
//
// The ways back all run the main window's Restore: a click on the icon
// (single or double, whatever the tray reports; a second report for the same
// click finds the icon gone and does nothing), the icon's menu entry
// "Restore", a second start of the program, and the tray going away while
// the windows are hidden, which is looked for every two seconds. The menu's
// "Stop automatic export" runs the main window's stop button, and only
// while automatic export is active.
#pragma once

#include "toolkit/TrayIcon.h"

#include <QObject>

#include <functional>

class QTimer;

namespace vistrel::ui {
class Form;
}

// Owned by the main window; null until MainWindowTray::attach has run.
extern vistrel::ui::TrayIcon* abfTrayIcon1;

class MainWindowTray : public QObject {
    Q_OBJECT
public:
    // From the main window's creation: creates abfTrayIcon1, hidden, and from
    // then on takes the program into the tray (`goToTray`) whenever the main
    // window is minimised. `restore` is the main window's Restore, `stop` its
    // "Stop automatic export".
    static void attach(vistrel::ui::Form* mainWindow, std::function<void()> goToTray,
                       std::function<void()> restore, std::function<void()> stop);
    // From the automatic export dialog's creation: the dialog, and the tick
    // timer whose running is the one record of an active automatic export.
    static void attachAutomaticExport(vistrel::ui::Form* dialog, QTimer* ticks);

    static bool automaticExportActive();
    static void stopAutomaticExport();
    // Shows the dialog modally.
    static void showAutomaticExportDialog();
    static void hideAutomaticExportDialog();

    // Adds the icon to the tray; where there is a tray, from now until
    // removeIcon() its going away runs Restore.
    static void showIcon();
    static void removeIcon();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    using QObject::QObject;
    void checkTray();
};
