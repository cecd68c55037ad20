// What the window system in use can do. The headless platforms the tests run
// on ("offscreen", "minimal") keep no stacking order and warn whenever a
// window is raised, which Qt also does itself when it shows a tool window.
// Nor do they keep a window's size limits, and they warn whenever the limits
// of a window already made change.
#pragma once

class QWindow;

namespace vistrel::ui {

bool hasStackingOrder();
bool keepsSizeLimits();

// Whether a modal window that is neither this window nor one it belongs to
// (its parent or transient parent, all the way up) is open: such a window
// can neither take the focus nor come forward. A form not yet shown has no
// window and is not blocked.
bool isBlockedByModal(const QWindow* window);

} // namespace vistrel::ui
