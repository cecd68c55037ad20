#include "toolkit/BusyScope.h"

#include "toolkit/Application.h"

#include <QCoreApplication>
#include <QEventLoop>

namespace vistrel::ui {

namespace {

int scopes = 0;
bool inPump = false;

// A frame at 60 Hz: often enough for a window to look alive, rare enough to
// cost the command nothing worth measuring.
constexpr qint64 kPumpIntervalMs = 16;

} // namespace

BusyScope::BusyScope()
{
    ++scopes;
    sincePump_.start();
}

BusyScope::~BusyScope()
{
    if (--scopes == 0) {
        if (Application* app = Application::instance())
            app->busyEnded();
    }
}

void BusyScope::pump()
{
    if (inPump || sincePump_.elapsed() < kPumpIntervalMs)
        return;
    inPump = true;
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents | QEventLoop::ExcludeSocketNotifiers
                                    | QEventLoop::X11ExcludeTimers);
    inPump = false;
    sincePump_.restart();
}

bool BusyScope::active()
{
    return scopes > 0;
}

bool BusyScope::pumping()
{
    return inPump;
}

} // namespace vistrel::ui
