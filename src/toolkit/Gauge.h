// A horizontal progress bar with its percentage written over it. A batch that
// drives it blocks the event loop, so every change repaints at once.
#pragma once

#include "core/Export.h"

#include <QWidget>

namespace vistrel::ui {

class Gauge : public QWidget, public vistrel::ProgressSink {
    Q_OBJECT
public:
    explicit Gauge(QWidget* parent = nullptr);

    int maximum() const { return maximum_; }
    int progress() const { return progress_; }
    // progress * 100 / maximum, truncated; 0 when the maximum is 0.
    int percent() const;

    void setProgressMaximum(int maximum) override;
    void addProgress(int delta) override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // Tells assistive technology of a new percentage, in steps of a tenth:
    // a screen reader flooded with a value for every screenshot drops the
    // result spoken after the batch along with them.
    void announceValue(int percentBefore);

    int announced_ = 0;
    int maximum_ = 0;
    int progress_ = 0;
};

} // namespace vistrel::ui
