// A long command that runs on the window thread, such as an export of a
// thousand screenshots, keeps the windows alive through this: pump() lets
// them repaint and answer the window manager (which would otherwise mark the
// program as not responding), while nothing of the program's own runs until
// the command has ended.
//
// How nothing runs: pump() handles window-system events with user input
// (keys, mouse, the close box) and timers left queued, so they are delivered
// once the command has returned, as if the thread had been busy all along.
// Other events may still be delivered (queued calls, and socket notifiers,
// which the GLib event dispatcher does not hold back): a handler reached that
// way is refused by guarded(), and the requests that must not be lost (a
// signal ending the session, a second copy, the session manager, a click on
// the tray icon) go through Application::whenIdle, which runs them once the
// command has returned. A window that gains the focus meanwhile gets its
// activation step then too.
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
