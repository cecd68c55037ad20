#include "toolkit/platform/WindowSystem.h"

#include "toolkit/platform/WindowSystemNone.h"
#include "toolkit/platform/WindowSystemWayland.h"
#include "toolkit/platform/WindowSystemX11.h"

#include <QGuiApplication>

namespace vistrel::ui {

std::unique_ptr<WindowSystem> makeWindowSystem(const QString& platformName)
{
    if (platformName == QLatin1String("xcb"))
        return std::make_unique<WindowSystemX11>();
    // Qt's Wayland plugins: "wayland", "wayland-egl", "wayland-brcm".
    if (platformName.startsWith(QLatin1String("wayland")))
        return std::make_unique<WindowSystemWayland>();
    const bool headless = platformName == QLatin1String("offscreen") || platformName == QLatin1String("minimal");
    return std::make_unique<WindowSystemNone>(headless);
}

WindowSystem& windowSystem()
{
    Q_ASSERT(qGuiApp != nullptr);
    // Never destroyed: nothing of it may run after Qt has closed its
    // connection to the window system.
    static WindowSystem* const chosen = makeWindowSystem(QGuiApplication::platformName()).release();
    return *chosen;
}

} // namespace vistrel::ui
