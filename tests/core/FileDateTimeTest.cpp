/*
 * Tests turning a UTC second count plus a UTC offset into a DOS-style date, and reading a file's
 * last write time into one. The date is local time, cut down to even seconds, and only holds 1980
 * through 2107; anything else throws DateConversionError. FrozenClock fixes "now" and gives a
 * different offset at every other moment, so a test can tell which moment's offset GetFileDateTime
 * applies. setMtime stamps a file before it is read, and partsText renders decoded parts as text
 * for comparison.
 */
#include "core/DateTime.h"
#include "core/Errors.h"
#include "core/FileDateTime.h"
#include "core/TimeSource.h"

#include "ChildProcess.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>

using vistrel::DateConversionError;
using vistrel::DateTime;
using vistrel::dosDateTimeFromUtc;
using vistrel::GetFileDateTime;
using vistrel::TimeSource;

namespace {

// Day count times 86400 plus the seconds into the day; for example, 09:05:03 adds 9*3600 + 5*60 +
// 3 = 32703.
std::int64_t utcSeconds(int y, int mo, int d, int h, int mi, int s)
{
    return vistrel::daysFromCivil(y, mo, d) * 86'400 + (h * 60 + mi) * 60 + s;
}

// Summer time now, winter time at every other moment: a date read with the
// offset of the file's own time would be an hour off.
class FrozenClock : public TimeSource {
public:
    explicit FrozenClock(std::int64_t now)
        : now_(now)
    {
    }
    std::int64_t nowUtc() const override { return now_; }
    // Only the exact instant now_ gets +2 h; the file's mtime, like any other instant, gets +1 h.
    long utcOffsetAt(std::int64_t utc) const override { return utc == now_ ? 7200 : 3600; }

private:
    std::int64_t now_;
};

void setMtime(const std::string& path, std::int64_t seconds, long nanoseconds)
{
    // Access and modification times get the same value; flags 0 means a symlink is followed.
    timespec times[2] = {{static_cast<time_t>(seconds), nanoseconds}, {static_cast<time_t>(seconds), nanoseconds}};
    // An ASSERT in a void helper only leaves the helper, so the calling test goes on after a
    // failure.
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

std::string partsText(const DateTime::Parts& p)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d %02d:%02d:%02d", p.year, p.month, p.day, p.hour, p.minute,
                  p.second);
    return buffer;
}

} // namespace

TEST(FileDateTime, CutsToEvenSecondsInLocalTimeWithinTheDosRange)
{
    struct Case {
        std::int64_t utc;
        long offset;
        const char* expected; // nullptr: the date cannot be held
    };
    // The offset is added to UTC before cutting and range checks. For example, 23:30:01 with +3600
    // becomes 00:30:01 the next day, cut to 00:30:00. The 1979-12-31 23:30 +3600 case shows the
    // range applies to local time, not UTC. The INT64 extremes check that the addition throws
    // rather than wraps.
    const Case cases[] = {
        {utcSeconds(2001, 3, 7, 9, 5, 2), 0, "2001-03-07 09:05:02"},
        {utcSeconds(2001, 3, 7, 9, 5, 3), 0, "2001-03-07 09:05:02"},
        {utcSeconds(2001, 3, 7, 23, 59, 59), 0, "2001-03-07 23:59:58"},
        {utcSeconds(2001, 3, 7, 23, 30, 1), 3600, "2001-03-08 00:30:00"},
        {utcSeconds(2001, 3, 8, 0, 30, 1), -3600, "2001-03-07 23:30:00"},
        {utcSeconds(2004, 2, 28, 23, 0, 0), 7200, "2004-02-29 01:00:00"},
        {utcSeconds(1980, 1, 1, 0, 0, 0), 0, "1980-01-01 00:00:00"},
        {utcSeconds(1980, 1, 1, 0, 0, 1), 0, "1980-01-01 00:00:00"},
        {utcSeconds(1979, 12, 31, 23, 59, 59), 0, nullptr},
        {utcSeconds(1980, 1, 1, 0, 30, 0), -3600, nullptr},
        {utcSeconds(1979, 12, 31, 23, 30, 0), 3600, "1980-01-01 00:30:00"},
        {utcSeconds(2107, 12, 31, 23, 59, 59), 0, "2107-12-31 23:59:58"},
        {utcSeconds(2108, 1, 1, 0, 0, 0), 0, nullptr},
        {utcSeconds(2107, 12, 31, 23, 30, 0), 3600, nullptr},
        {-1, 0, nullptr},
        {INT64_MAX, 50400, nullptr},
        {INT64_MIN, -50400, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.utc) + " offset " + std::to_string(c.offset));
        if (c.expected == nullptr) {
            EXPECT_THROW(dosDateTimeFromUtc(c.utc, c.offset), DateConversionError);
        } else {
            const DateTime dt = dosDateTimeFromUtc(c.utc, c.offset);
            EXPECT_EQ(partsText(dt.decode()), c.expected);
            // A DOS date holds no fraction of a second, so millisecond is always zero.
            EXPECT_EQ(dt.decode().millisecond, 0);
        }
    }
}

TEST(FileDateTime, ReadsTheLastWriteTimeWithTheOffsetInForceNow)
{
    const vistrel::test::TempDir tmp;
    const std::string path = tmp.write("crossfire0003.bmp", "BM");
    // 08:05:03.9 UTC; now is summer time (+2), the file's time was winter (+1).
    setMtime(path, utcSeconds(2001, 3, 7, 8, 5, 3), 900'000'000);
    const FrozenClock clock(utcSeconds(2001, 7, 1, 12, 0, 0));

    // 08:05:03 plus 7200 is 10:05:03, cut to :02, and the 0.9 s is dropped. Using the file-time
    // offset (+1 h) would give 09:05:02.
    EXPECT_EQ(partsText(GetFileDateTime(path, clock).decode()), "2001-03-07 10:05:02");
}

TEST(FileDateTime, AFileThatCannotBeOpenedHasNoDate)
{
    const vistrel::test::TempDir tmp;
    const FrozenClock clock(utcSeconds(2001, 7, 1, 12, 0, 0));
    EXPECT_THROW(GetFileDateTime(tmp.file("gone.bmp"), clock), DateConversionError);
    // The call without a clock uses the system time source.
    EXPECT_THROW(GetFileDateTime(tmp.file("gone.bmp")), DateConversionError);
}

// A pipe put at a screenshot's name after the list was read: opening it must
// not wait for a writer that never comes.
TEST(FileDateTime, APipeAtTheNameDoesNotBlock)
{
    const vistrel::test::TempDir tmp;
    const std::string pipe = tmp.file("crossfire0004.bmp");
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    const FrozenClock clock(utcSeconds(2001, 7, 1, 12, 0, 0));
    // A pipe has a date of its own; what matters is that the call returns.
    const auto report = vistrel::test::childWithin([&] {
        try {
            GetFileDateTime(pipe, clock);
            return std::string("dated");
        } catch (const DateConversionError&) {
            return std::string("no date");
        }
    });
    EXPECT_TRUE(report == "dated" || report == "no date") << report.value_or("blocked");
}

TEST(FileDateTime, AFileDateOutsideTheRangeFails)
{
    const vistrel::test::TempDir tmp;
    const std::string path = tmp.write("old.bmp", "");
    // 1975 is before 1980, so no offset can bring it into range.
    setMtime(path, utcSeconds(1975, 6, 1, 12, 0, 0), 0);
    EXPECT_THROW(GetFileDateTime(path), DateConversionError);
}

TEST(FileDateTime, TheSystemClockGivesTheFilesLocalTime)
{
    const vistrel::test::TempDir tmp;
    const std::string path = tmp.write("now.bmp", "");
    const std::int64_t mtime = utcSeconds(2020, 6, 15, 12, 0, 0);
    setMtime(path, mtime, 0);
    const auto& system = vistrel::systemTimeSource();
    // The expected value uses the offset in force now, the same rule as above, so the test holds
    // in any time zone.
    const long offset = system.utcOffsetAt(system.nowUtc());
    EXPECT_EQ(partsText(GetFileDateTime(path).decode()), partsText(dosDateTimeFromUtc(mtime, offset).decode()));
}
