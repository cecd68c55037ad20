// The main window's tray icon with its ways into the tray and back, and the
// automatic export's place between the main window and its dialog (the
// dialog with its tick timer). The main window owns it and answers its
// signals; the dialog registers with it; it calls neither by name, so the
// dialog depends on the main window and both depend on this, never the
// other way round.
//
// The ways back all ask for the main window's Restore (restoreRequested):
// a click on the icon (single or double, whatever the tray reports; a second
// report for the same click finds the icon gone and does nothing), the
// icon's menu entry "Restore", a second start of the program, the tray going
// away while the windows are hidden, and, where the program waits minimised
// on the taskbar instead of in the tray, its coming back from there. The
// menu's "Stop automatic export" asks for the stop button's command, and is
// there only while automatic export is active.
//
// The icon is in the tray exactly while the windows are: where there is no
// tray when they go (a panel that has gone), the main window waits on the
// taskbar, and a panel that comes back meanwhile shows no icon of ours.
#pragma once

#include "toolkit/TrayIcon.h"

#include <QObject>
#include <QPointer>

#include <functional>

class QAction;
class AutomaticExport;

namespace vistrel::ui {
class Form;
}

class MainWindowTray : public QObject {
    Q_OBJECT
public:
    // Creates the icon, hidden, and from then on takes the program into the
    // tray (goToTrayRequested) whenever the main window is minimised.
    explicit MainWindowTray(vistrel::ui::Form* mainWindow);

    vistrel::ui::TrayIcon* icon() const { return icon_; }

    // The automatic export, whose Stop the menu offers while it runs, and
    // its dialog.
    void attachAutomaticExport(vistrel::ui::Form* dialog, AutomaticExport* automaticExport);
    bool automaticExportActive() const;
    // Shows the dialog modally.
    void showAutomaticExportDialog();
    void hideAutomaticExportDialog();

    // The windows go: the icon goes into the tray, and true; where there is
    // no tray, nothing, and false: the caller leaves the main window
    // minimised on the taskbar, whose restoring is then the way back.
    bool putAway();
    // The windows are back: the icon leaves the tray.
    void broughtBack();
    // In the tray, or minimised on the taskbar in its place.
    bool isAway() const { return away_; }
    // Whether the icon is the way back (not so when the windows were only
    // minimised, with no tray to go to).
    bool iconShown() const;
    // The icon's tooltip names the last automatic export and what came of
    // it, e.g. "19:05: 2 screenshots skipped: not a BMP picture".
    void showLastExport(const QString& line);

signals:
    void restoreRequested();
    void goToTrayRequested();
    void stopRequested();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Runs Restore when the windows are away, once they are free to.
    void restoreWhenAway();
    void trayAvailabilityChanged();

    QPointer<vistrel::ui::Form> mainWindow_;
    vistrel::ui::TrayIcon* icon_;
    QPointer<QAction> stopEntry_;
    QPointer<vistrel::ui::Form> dialog_;
    QPointer<AutomaticExport> automaticExport_;
    // The windows are away: in the tray, or minimised on the taskbar in its
    // place.
    bool away_ = false;
};
