// A shell-open service for tests: records every address and opens nothing.
#pragma once

#include "toolkit/ShellOpenService.h"

#include <QStringList>

namespace vistrel::ui {

class FakeShellOpenService : public ShellOpenService {
public:
    bool open(const QString& address) override
    {
        opened_.append(address);
        return result_;
    }
    // What open() answers; the forms must not care.
    void setResult(bool result) { result_ = result; }
    const QStringList& opened() const { return opened_; }

private:
    QStringList opened_;
    bool result_ = true;
};

} // namespace vistrel::ui
