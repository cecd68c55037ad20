// An install-path source for tests: answers what it was given.
#pragma once

#include "core/InstallPathSource.h"

#include <utility>

namespace vistrel {

class FakeInstallPathSource : public InstallPathSource {
public:
    explicit FakeInstallPathSource(InstallPathValue value = {})
        : value_(std::move(value))
    {
    }
    InstallPathValue read() override
    {
        return value_;
    }

private:
    InstallPathValue value_;
};

} // namespace vistrel
