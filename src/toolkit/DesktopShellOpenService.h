// Opens addresses with QDesktopServices, which asks the desktop's default
// handler (xdg-open, the portal) and returns without waiting for the browser.
#pragma once

#include "toolkit/ShellOpenService.h"

namespace vistrel::ui {

class DesktopShellOpenService : public ShellOpenService {
public:
    bool open(const QString& address) override;
};

} // namespace vistrel::ui
