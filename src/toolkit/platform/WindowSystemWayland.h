// Wayland: a program cannot take the focus by itself, so the focus travels
// between programs with xdg_activation_v1 tokens. There is no taskbar hint
// and no X11 tray. Without Wayland support built in (VISTREL_WAYLAND off),
// no token is asked for or used.
#pragma once

#include "toolkit/platform/WindowSystem.h"

namespace vistrel::ui {

class WindowSystemWayland : public WindowSystem {
public:
    bool hasStackingOrder() const override { return true; }
    bool keepsSizeLimits() const override { return true; }
    bool hasX11Tray() const override { return false; }
    void setSkipTaskbar(QWidget*, bool) override {}
    bool usesActivationTokens() const override;
    QString requestActivationToken(QWindow* window, quint64 inputTime) override;
    void activateWithToken(QWindow* window, const QString& token) override;
    void activateWithTokenWhenShown(QWindow* window, const QString& token) override;
    // The token comes after Qt's own request, which asks for a token of its
    // own; both are left as they were tested on sway and Plasma.
    bool activatesWithTokenAlone(const QString&) const override { return false; }
};

} // namespace vistrel::ui
