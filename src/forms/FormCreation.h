// The program's windows, created hidden in their fixed order. The splash comes
// first and so becomes the application's main window.
#pragma once

namespace vistrel::ui {
class Application;
}

void createAllForms(vistrel::ui::Application& app);
