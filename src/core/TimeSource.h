// The clock and time zone that file dates are read against, behind an
// interface so that tests can freeze both.
#pragma once

#include <cstdint>

namespace vistrel {

class TimeSource {
public:
    virtual ~TimeSource() = default;
    // Seconds since 1970-01-01 00:00:00 UTC.
    virtual std::int64_t nowUtc() const = 0;
    // Seconds east of UTC in force at the given moment, daylight saving included.
    virtual long utcOffsetAt(std::int64_t utc) const = 0;
};

// The system clock and the process's local time zone (TZ, else /etc/localtime).
const TimeSource& systemTimeSource();

} // namespace vistrel
