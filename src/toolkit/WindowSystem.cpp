/*
 * Answers what the Qt platform supports, treating "offscreen" and "minimal" as headless, and
 * whether an open modal window blocks a given one.
 */
#include "toolkit/WindowSystem.h"

#include <QGuiApplication>
#include <QWindow>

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

bool isBlockedByModal(const QWindow* window)
{
    const QWindow* modal = QGuiApplication::modalWindow();
    if (modal == nullptr || window == nullptr)
        return false;
    // Takes the transient parent over the parent at each step; reaching the modal means the window
    // is it or belongs to it.
    for (const QWindow* w = window; w != nullptr; w = w->transientParent() ? w->transientParent() : w->parent()) {
        if (w == modal)
            return false;
    }
    return true;
}

} // namespace vistrel::ui
