// No window system of ours to speak to: the headless platforms ("offscreen",
// "minimal") and any other Qt may be given (a frame buffer, VNC). None of
// them has a taskbar hint, an X11 tray or activation tokens; the headless
// ones keep no stacking order and no size limits either.
#pragma once

#include "toolkit/platform/WindowSystem.h"

namespace vistrel::ui {

class WindowSystemNone : public WindowSystem {
public:
    explicit WindowSystemNone(bool headless)
        : headless_(headless)
    {
    }

    bool hasStackingOrder() const override { return !headless_; }
    bool keepsSizeLimits() const override { return !headless_; }
    bool hasX11Tray() const override { return false; }
    void setSkipTaskbar(QWidget*, bool) override {}
    bool usesActivationTokens() const override { return false; }
    QString requestActivationToken(QWindow*, quint64) override { return {}; }
    void activateWithToken(QWindow*, const QString&) override {}
    void activateWithTokenWhenShown(QWindow*, const QString&) override {}
    bool activatesWithTokenAlone(const QString&) const override { return false; }

private:
    bool headless_;
};

} // namespace vistrel::ui
