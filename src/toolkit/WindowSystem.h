// What the window system in use can do. The headless platforms the tests run
// on ("offscreen", "minimal") keep no stacking order and warn whenever a
// window is raised, which Qt also does itself when it shows a tool window.
// Nor do they keep a window's size limits, and they warn whenever the limits
// of a window already made change.
#pragma once

class QWidget;
class QWindow;

namespace vistrel::ui {

bool hasStackingOrder();
bool keepsSizeLimits();

// Whether a modal window that is neither this window nor one it belongs to
// (its parent or transient parent, all the way up) is open: such a window
// can neither take the focus nor come forward. A form not yet shown has no
// window and is not blocked.
bool isBlockedByModal(const QWindow* window);

// Asks the window manager to leave a window out of the taskbar and the
// window switcher (_NET_WM_STATE_SKIP_TASKBAR), or to list it again; on a
// window on screen as well as on one about to be shown. Window managers such
// as icewm list dialogs that are transient for a window on screen too, so
// belonging to the main window is not enough to keep them off the taskbar.
// Does nothing outside X11.
void setSkipTaskbar(QWidget* window, bool skip);

} // namespace vistrel::ui
