// A long command that runs on the window thread, such as an export of a
// thousand screenshots, keeps the windows alive through this: pump() lets
// them repaint and answer the window manager (which would otherwise mark the
// program as not responding), while nothing of the program's own runs until
// the command has ended.
//
// The rules while a scope is open, all of them kept here:
// - Dropped: mouse buttons, moves and the wheel, keys and shortcuts, touch
//   and drops aimed at the program's windows (every form and box is a
//   dialog). They aim at a picture that the command is changing: a click
//   replayed afterwards would land on another row or a button that is no
//   longer what the user saw. The busy cursor shows over the windows.
// - Held and run after the command, in the order they came: the close box
//   (closed again once the command has returned), and what reaches the
//   program through Application::whenIdle or Application::runLater: a
//   signal ending the session, the session manager, a second copy, a click
//   on the tray icon or its menu (those two take their input; what they ask
//   for waits). A window that gains the focus gets its activation step then.
// - Waiting: timers, and socket notifiers where the event dispatcher honours
//   that (the GLib one does not: what comes through goes by whenIdle).
// - Running: repaints and the window manager's traffic (expose, resize,
//   move, minimise, focus). Queued calls are delivered too; a handler
//   reached that way is refused by guarded().
#pragma once

#include <QElapsedTimer>

namespace vistrel::ui {

class BusyScope {
public:
    BusyScope();
    ~BusyScope();
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;

    // Handles what the window system has sent since the last call, unless
    // that was only a moment ago; cheap enough to call between any two steps.
    void pump();

    // Whether a command runs under a scope.
    static bool active();
    // Whether pump() is handling events right now: no handler may run.
    static bool pumping();

private:
    QElapsedTimer sincePump_;
};

} // namespace vistrel::ui
