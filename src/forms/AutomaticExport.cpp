#include "forms/AutomaticExport.h"

#include <QScopeGuard>
#include <QString>

#include <optional>
#include <string>

namespace {

constexpr const char* kIntervalKey = "AutomaticExportMinutes";
constexpr const char* kActiveKey = "AutomaticExport";

constexpr int toMsec(int minutes)
{
    return minutes * 60000;
}

} // namespace

AutomaticExport::AutomaticExport(vistrel::SettingsText& settings, QObject* parent)
    : QObject(parent)
    , settings_(settings)
{
    clock_.setInterval(toMsec(minutes_));
    connect(&clock_, &QTimer::timeout, this, &AutomaticExport::runTick);
}

void AutomaticExport::restore()
{
    const std::optional<std::string> remembered = settings_.value(kIntervalKey);
    bool ok = false;
    const int value = remembered ? QString::fromStdString(*remembered).toInt(&ok) : 0;
    if (ok && value >= kMinMinutes && value <= kMaxMinutes) {
        minutes_ = value;
        clock_.setInterval(toMsec(value));
    }
    if (settings_.value(kActiveKey) == "on")
        start(minutes_);
}

void AutomaticExport::start(int minutes)
{
    minutes_ = minutes;
    // A running QTimer starts its count again on setInterval: only a new
    // interval starts it anew, the same one lets it go on.
    if (clock_.interval() != toMsec(minutes))
        clock_.setInterval(toMsec(minutes));
    if (!clock_.isActive())
        clock_.start();
    settings_.setValue(kIntervalKey, std::to_string(minutes));
    settings_.setValue(kActiveKey, "on");
    emit started();
}

void AutomaticExport::stop()
{
    clock_.stop();
    settings_.setValue(kActiveKey, "off");
    emit stopped();
}

void AutomaticExport::runTick()
{
    // A failed export leaves its message box open, and the box's event loop
    // delivers the following ticks. Exporting from in there would stack one
    // more box and one more loop per interval, with nobody at the desk,
    // until the stack runs out.
    if (ticking_)
        return;
    ticking_ = true;
    const auto done = qScopeGuard([&] { ticking_ = false; });
    emit tick();
}
