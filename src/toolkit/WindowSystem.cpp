#include "toolkit/WindowSystem.h"

#include <QGuiApplication>

namespace vistrel::ui {

namespace {

bool isHeadless()
{
    const QString platform = QGuiApplication::platformName();
    return platform == QLatin1String("offscreen") || platform == QLatin1String("minimal");
}

} // namespace

bool hasStackingOrder()
{
    return !isHeadless();
}

bool keepsSizeLimits()
{
    return !isHeadless();
}

} // namespace vistrel::ui
