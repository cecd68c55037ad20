// What the window system in use can do. The headless platforms the tests run
// on ("offscreen", "minimal") keep no stacking order and warn whenever a
// window is raised, which Qt also does itself when it shows a tool window.
#pragma once

namespace vistrel::ui {

bool hasStackingOrder();

} // namespace vistrel::ui
