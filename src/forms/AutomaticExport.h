// The timed "export all": whether it runs and how often. The settings file
// remembers both, so that a program ended while it ran starts it again. The
// main window, the dialog and the tray change it here and hear of its
// changes through its signals; none of them keeps it in a control.
#pragma once

#include "core/SettingsText.h"

#include <QObject>
#include <QTimer>

class AutomaticExport : public QObject {
    Q_OBJECT
public:
    static constexpr int kDefaultMinutes = 2;
    static constexpr int kMinMinutes = 1;
    static constexpr int kMaxMinutes = 60;

    explicit AutomaticExport(vistrel::SettingsText& settings, QObject* parent = nullptr);

    // What the settings remember: the interval (a value that is no whole
    // number from 1 to 60, as an edited file may hold, leaves the one there
    // is) and whether it ran when the program ended, in which case it runs on.
    void restore();

    bool isActive() const { return clock_.isActive(); }
    int minutes() const { return minutes_; }

    // On at `minutes`, which the settings then remember, as they remember
    // that it runs. Already running at that interval, the count goes on.
    void start(int minutes);
    // Off, and remembered so.
    void stop();

    // One tick, as the clock gives it: ignored while the last one is still
    // exporting (its message box's event loop delivers the next ticks).
    void runTick();

    // The clock itself, for tests that shorten or look at it.
    QTimer& clock() { return clock_; }

signals:
    void started();
    void stopped();
    // Time for an export; never while one from an earlier tick runs.
    void tick();

private:
    vistrel::SettingsText& settings_;
    QTimer clock_;
    int minutes_ = kDefaultMinutes;
    bool ticking_ = false;
};
