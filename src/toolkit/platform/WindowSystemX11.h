// X11: windows are stacked, the tray may be the X11 one, and the taskbar
// hint is set with EWMH (_NET_WM_STATE_SKIP_TASKBAR) on Qt's connection.
// The token handed between programs is a startup-notification id whose
// "_TIME<n>" part is the X server time of the user's input; the window
// asks for the focus with that time (_NET_ACTIVE_WINDOW), which is what a
// window manager that prevents focus stealing compares.
#pragma once

#include "toolkit/platform/WindowSystem.h"

namespace vistrel::ui {

class WindowSystemX11 : public WindowSystem {
public:
    bool hasStackingOrder() const override { return true; }
    bool keepsSizeLimits() const override { return true; }
    bool hasX11Tray() const override { return true; }
    void setSkipTaskbar(QWidget* window, bool skip) override;
    bool usesActivationTokens() const override;
    QString requestActivationToken(QWindow* window, quint64 inputTime) override;
    void activateWithToken(QWindow* window, const QString& token) override;
    void activateWithTokenWhenShown(QWindow* window, const QString& token) override;
    bool activatesWithTokenAlone(const QString& token) const override;
};

} // namespace vistrel::ui
