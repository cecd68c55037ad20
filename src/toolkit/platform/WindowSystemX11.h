// X11: windows are stacked, the tray may be the X11 one, and the taskbar
// hint is set with EWMH (_NET_WM_STATE_SKIP_TASKBAR) on Qt's connection.
// A window comes forward by asking for it (Qt's requestActivate), so no
// token is handed between programs.
#pragma once

#include "toolkit/platform/WindowSystem.h"

namespace vistrel::ui {

class WindowSystemX11 : public WindowSystem {
public:
    bool hasStackingOrder() const override { return true; }
    bool keepsSizeLimits() const override { return true; }
    bool hasX11Tray() const override { return true; }
    void setSkipTaskbar(QWidget* window, bool skip) override;
    bool usesActivationTokens() const override { return false; }
    QString requestActivationToken(QWindow*) override { return {}; }
    void activateWithToken(QWindow*, const QString&) override {}
    void activateWithTokenWhenShown(QWindow*, const QString&) override {}
};

} // namespace vistrel::ui
