// The program's windows, created hidden in their fixed order. The splash comes
// first and so becomes the application's main window.
#pragma once

namespace vistrel::ui {
class Application;
}

void createAllForms(vistrel::ui::Application& app);

// After createAllForms, for a start with --tray: no splash, no window, the
// automatic export running at the interval used last, and the program in the
// tray (or minimised where there is none).
void startInTray(vistrel::ui::Application& app);
