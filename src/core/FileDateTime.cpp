#include "core/FileDateTime.h"

#include "core/FileDescriptor.h"

#include "core/Errors.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vistrel {

namespace {

constexpr std::int64_t secondsPerDay = 86'400;
constexpr const char* outOfRange = "The file date lies outside the years 1980 to 2107";

std::int64_t floorDiv(std::int64_t a, std::int64_t b)
{
    const std::int64_t q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

} // namespace

DateTime dosDateTimeFromUtc(std::int64_t utc, long utcOffset)
{
    // Far beyond the range anyway; keeps the sums below from overflowing.
    constexpr std::int64_t limit = std::int64_t{1} << 40;
    if (utc < -limit || utc > limit)
        throw DateConversionError(outOfRange);

    const std::int64_t local = floorDiv(utc + utcOffset, 2) * 2;
    const std::int64_t days = floorDiv(local, secondsPerDay);
    if (days < daysFromCivil(1980, 1, 1) || days >= daysFromCivil(2108, 1, 1))
        throw DateConversionError(outOfRange);

    const std::int64_t secondOfDay = local - days * secondsPerDay;
    DateTime::Parts p;
    civilFromDays(days, p.year, p.month, p.day);
    p.hour = static_cast<int>(secondOfDay / 3600);
    p.minute = static_cast<int>(secondOfDay / 60 % 60);
    p.second = static_cast<int>(secondOfDay % 60);
    return DateTime::encode(p);
}

DateTime GetFileDateTime(const std::string& path)
{
    return GetFileDateTime(path, systemTimeSource());
}

DateTime GetFileDateTime(const std::string& path, const TimeSource& time)
{
    // Opening first, as the game may still be writing the file: a file that
    // cannot be opened has no date we could show, and a made-up one would end
    // up in an export's file name. Without blocking: a pipe at the name
    // would otherwise wait for a writer, and freeze the export with it.
    const FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    if (fd.get() < 0) {
        const int err = errno;
        throw DateConversionError("The date of " + path + " cannot be read: " + std::strerror(err));
    }
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0) {
        const int err = errno;
        throw DateConversionError("The date of " + path + " cannot be read: " + std::strerror(err));
    }
    return dosDateTimeFromUtc(static_cast<std::int64_t>(st.st_mtime), time.utcOffsetAt(time.nowUtc()));
}

} // namespace vistrel
