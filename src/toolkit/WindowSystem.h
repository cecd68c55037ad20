// What the window system in use can do. The headless platforms the tests run
// on ("offscreen", "minimal") keep no stacking order and warn whenever a
// window is raised, which Qt also does itself when it shows a tool window.
// Nor do they keep a window's size limits, and they warn whenever the limits
// of a window already made change.
#pragma once

namespace vistrel::ui {

bool hasStackingOrder();
bool keepsSizeLimits();

} // namespace vistrel::ui
