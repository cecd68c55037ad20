// A file's last-write time as the local date-time value that the preview and
// the JPEG file names show: moved to local time with the UTC offset in force
// now (not the one at the file's time), then cut to an even second within
// 1980..2107, the precision and range of a DOS date and time.
#pragma once

#include "core/DateTime.h"
#include "core/TimeSource.h"

#include <cstdint>
#include <string>

namespace vistrel {

// Throws DateConversionError when the file cannot be opened for reading or its
// date falls outside 1980..2107.
DateTime GetFileDateTime(const std::string& path);
DateTime GetFileDateTime(const std::string& path, const TimeSource& time);

// The conversion itself, for a last-write time in seconds since 1970 UTC and
// an offset in seconds east of UTC. Throws DateConversionError outside 1980..2107.
DateTime dosDateTimeFromUtc(std::int64_t utc, long utcOffset);

} // namespace vistrel
