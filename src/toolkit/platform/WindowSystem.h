// What the windows need of the window system they run on, asked in this one
// place. One implementation for each: X11, Wayland, and none (the headless
// platforms the tests run on, and any other Qt may be given). The one in use
// is chosen once, from Qt's platform name, the first time it is asked for;
// the rest of the program never asks which it runs on.
#pragma once

#include <QString>
#include <QtGlobal>

#include <memory>

class QWidget;
class QWindow;

namespace vistrel::ui {

class WindowSystem {
public:
    virtual ~WindowSystem() = default;

    // Whether windows are stacked. The headless platforms keep no stacking
    // order and warn whenever a window is raised, which Qt also does itself
    // when it shows a tool window.
    virtual bool hasStackingOrder() const = 0;
    // Whether a window's size limits are kept. The headless platforms keep
    // none, and warn whenever the limits of a window already made change.
    virtual bool keepsSizeLimits() const = 0;

    // Whether a tray icon may sit in an X11 tray (the tray selection of the
    // screen). Elsewhere Qt shows it only as a StatusNotifierItem on D-Bus.
    virtual bool hasX11Tray() const = 0;

    // Asks the window manager to leave a window out of the taskbar and the
    // window switcher, or to list it again; on a window on screen as well
    // as on one about to be shown. Window managers such as icewm list
    // dialogs that are transient for a window on screen too, so belonging
    // to the main window is not enough to keep them off the taskbar. Does
    // nothing where the window system has no such hint.
    virtual void setSkipTaskbar(QWidget* window, bool skip) = 0;

    // The program that has the user's attention (a launcher, or a second
    // copy of ours whose box the user has just answered) hands the focus on
    // with a token, and the program that is to come forward shows it when it
    // asks to be activated. On Wayland, where a program cannot take the
    // focus by itself, the token is one of xdg_activation_v1. On X11 it is
    // a startup-notification id ("..._TIME<n>"): what counts there is the
    // time n of the user's input, which the window manager compares with
    // the time of the last input elsewhere before it lets a window take the
    // focus. Whether this window system hands the focus on that way.
    virtual bool usesActivationTokens() const = 0;
    // A token given against the key press or click this program has just
    // received in window (which must still be on screen); inputTime is that
    // event's timestamp. Empty when there is none or the compositor
    // refuses.
    virtual QString requestActivationToken(QWindow* window, quint64 inputTime) = 0;
    // Activates window with token: a window that is there already (perhaps
    // on another workspace, or behind others).
    virtual void activateWithToken(QWindow* window, const QString& token) = 0;
    // The same for a window just shown (brought back from the tray): the
    // compositor ignores a window it has not put on screen yet, and a token
    // is good for one request, so it waits until the window is on screen.
    virtual void activateWithTokenWhenShown(QWindow* window, const QString& token) = 0;
    // Whether activating with token is all it takes, so that the plain
    // request for the focus is left out. On X11 the plain request carries
    // the time of this program's own last event, older than the user's
    // input in the other program: a window manager that prevents focus
    // stealing refuses it and marks the window as demanding attention.
    virtual bool activatesWithTokenAlone(const QString& token) const = 0;
};

// The window system the program runs on, chosen at the first call; the
// application object must exist by then.
WindowSystem& windowSystem();

// The implementation for a Qt platform name ("xcb", "wayland", "offscreen").
std::unique_ptr<WindowSystem> makeWindowSystem(const QString& platformName);

} // namespace vistrel::ui
