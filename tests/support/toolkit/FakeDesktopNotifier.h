// A desktop notifier for tests: records every line.
#pragma once

#include "toolkit/DesktopNotifier.h"

#include <QStringList>

namespace vistrel::ui {

class FakeDesktopNotifier : public DesktopNotifier {
public:
    void notify(const QString& text) override { lines.append(text); }
    QStringList lines;
};

} // namespace vistrel::ui
