#include "toolkit/WindowSystem.h"

#include <QGuiApplication>

namespace vistrel::ui {

bool hasStackingOrder()
{
    const QString platform = QGuiApplication::platformName();
    return platform != QLatin1String("offscreen") && platform != QLatin1String("minimal");
}

} // namespace vistrel::ui
