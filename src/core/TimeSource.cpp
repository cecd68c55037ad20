/*
 * Gives the process-wide clock: the current UTC seconds from time(), and the local offset at a
 * given instant from localtime_r's tm_gmtoff.
 */
#include "core/TimeSource.h"

#include <ctime>

namespace vistrel {

namespace {

class SystemTimeSource final : public TimeSource {
public:
    std::int64_t nowUtc() const override { return static_cast<std::int64_t>(std::time(nullptr)); }

    long utcOffsetAt(std::int64_t utc) const override
    {
        const auto t = static_cast<std::time_t>(utc);
        std::tm local{};
        // A time that cannot be converted counts as UTC, with an offset of 0.
        if (::localtime_r(&t, &local) == nullptr)
            return 0;
        return local.tm_gmtoff;
    }
};

} // namespace

const TimeSource& systemTimeSource()
{
    static const SystemTimeSource source;
    return source;
}

} // namespace vistrel
