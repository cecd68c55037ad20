/*
 * Tests DateTime, formatDateTime and DateLocale. DateTime holds a date as days counted from
 * 1899-12-30 (day 0), with the time of day as the fraction; encode checks the field ranges and
 * decode must give back whole seconds. formatDateTime expands letter codes using a DateLocale's
 * month names and time separator. The DateLocale tests read that data from installed locales or
 * from the environment, and skip when a locale the case needs is missing.
 */
#include "core/DateFormat.h"
#include "core/DateLocale.h"
#include "core/DateTime.h"
#include "core/Errors.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include <locale.h>

using vistrel::DateConversionError;
using vistrel::DateLocale;
using vistrel::DateTime;
using vistrel::formatDateTime;

namespace {

// Checks every field, including milliseconds, which default to 0 so that cases built from whole
// seconds need not give them.
void expectParts(const DateTime::Parts& p, int y, int mo, int d, int h, int mi, int s, int ms = 0)
{
    EXPECT_EQ(p.year, y);
    EXPECT_EQ(p.month, mo);
    EXPECT_EQ(p.day, d);
    EXPECT_EQ(p.hour, h);
    EXPECT_EQ(p.minute, mi);
    EXPECT_EQ(p.second, s);
    EXPECT_EQ(p.millisecond, ms);
}

// newlocale returns a null locale_t when the name is not installed; the probe is freed at once,
// because it only decides whether a test runs or skips.
bool localeInstalled(const char* name)
{
    locale_t loc = ::newlocale(LC_TIME_MASK | LC_CTYPE_MASK, name, static_cast<locale_t>(0));
    if (loc == static_cast<locale_t>(0))
        return false;
    ::freelocale(loc);
    return true;
}

} // namespace

TEST(DateTime, EncodesDaysSinceTheEndOf1899WithTheTimeAsFraction)
{
    struct Case {
        int y, mo, d, h, mi, s;
        double value;
    };
    // Worked value: 2000-03-01 is day 36586 and 06:00 is 6/24 = 0.25, giving 36586.25. On
    // 1899-12-29 (day -1) noon adds 0.5 away from zero, so the value is -1.5 rather than -0.5.
    const Case cases[] = {
        {1899, 12, 30, 0, 0, 0, 0.0},
        {1900, 1, 1, 0, 0, 0, 2.0},
        {1900, 3, 1, 0, 0, 0, 61.0}, // 1900 is no leap year
        {2000, 3, 1, 6, 0, 0, 36586.25},
        {2001, 3, 7, 12, 0, 0, 36957.5},
        {1899, 12, 29, 12, 0, 0, -1.5}, // before day 0 the time counts away from zero
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.y) + "-" + std::to_string(c.mo) + "-" + std::to_string(c.d));
        const DateTime dt = DateTime::encode(c.y, c.mo, c.d, c.h, c.mi, c.s);
        EXPECT_DOUBLE_EQ(dt.value, c.value);
        expectParts(dt.decode(), c.y, c.mo, c.d, c.h, c.mi, c.s);
    }
}

TEST(DateTime, EverySecondOfADayDecodesExactly)
{
    // Far from day 0 a double holds the time of day least precisely, so both
    // ends of the range a file date can take are swept.
    for (const int year : {1980, 2107}) {
        // Example split: second 3725 gives h = 1, mi = 2, s = 5.
        for (int second = 0; second < 86'400; ++second) {
            const int h = second / 3600;
            const int mi = second / 60 % 60;
            const int s = second % 60;
            const auto p = DateTime::encode(year, 12, 31, h, mi, s).decode();
            // FAIL() returns from the test at the first mismatch, so a drift in precision reports
            // one line instead of thousands.
            if (p.year != year || p.month != 12 || p.day != 31 || p.hour != h || p.minute != mi ||
                p.second != s || p.millisecond != 0) {
                FAIL() << year << "-12-31 " << h << ":" << mi << ":" << s << " decoded as " << p.year << "-"
                       << p.month << "-" << p.day << " " << p.hour << ":" << p.minute << ":" << p.second << "."
                       << p.millisecond;
            }
        }
    }
}

TEST(DateTime, AValueJustBelowMidnightRoundsIntoTheNextDay)
{
    // Each value lies a tiny fraction of a second from a whole day and must decode to the nearest
    // midnight, not to 23:59:59 of the day before.
    expectParts(DateTime{36957.0 - 1e-10}.decode(), 2001, 3, 7, 0, 0, 0);
    expectParts(DateTime{36956.9999999999}.decode(), 2001, 3, 7, 0, 0, 0);
    expectParts(DateTime{-1.9999999999}.decode(), 1899, 12, 28, 0, 0, 0);
}

TEST(DateTime, FieldsOutOfRangeAreRejected)
{
    struct Case {
        int y, mo, d, h, mi, s;
    };
    // Each case breaks one rule: 29 February in 2001 and in 1900 (neither is a leap year), month 0
    // or 13, 31 April, day 0, years 0 and 10000, hour 24, minute 60, second 60, or a negative
    // hour.
    const Case cases[] = {
        {2001, 2, 29, 0, 0, 0}, {1900, 2, 29, 0, 0, 0}, {2000, 13, 1, 0, 0, 0}, {2000, 0, 1, 0, 0, 0},
        {2000, 4, 31, 0, 0, 0}, {2000, 1, 0, 0, 0, 0},  {0, 1, 1, 0, 0, 0},     {10000, 1, 1, 0, 0, 0},
        {2000, 1, 1, 24, 0, 0}, {2000, 1, 1, 0, 60, 0}, {2000, 1, 1, 0, 0, 60}, {2000, 1, 1, -1, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.y) + "-" + std::to_string(c.mo) + "-" + std::to_string(c.d) + " " +
                     std::to_string(c.h) + ":" + std::to_string(c.mi) + ":" + std::to_string(c.s));
        EXPECT_THROW(DateTime::encode(c.y, c.mo, c.d, c.h, c.mi, c.s), DateConversionError);
    }
    // 2000 is a leap year, so 29 February is accepted; the call also leaves out the time fields,
    // which then take their defaults.
    EXPECT_NO_THROW(DateTime::encode(2000, 2, 29));
}

TEST(DateFormat, FormatsTheLettersOfThePreviewAndFileNameFormats)
{
    // The German and dotted locales are copies of the English one with a single field changed, so
    // each case shows the effect of that field alone. Index 2 is March.
    DateLocale english = DateLocale::english();
    DateLocale german = english;
    german.longMonthNames[2] = "M\xC3\xA4rz";
    german.shortMonthNames[2] = "M\xC3\xA4r";
    DateLocale dotted = english;
    dotted.timeSeparator = ".";

    const DateTime march7 = DateTime::encode(2001, 3, 7, 9, 5, 2);
    const DateTime lateDecember = DateTime::encode(2107, 12, 31, 23, 59, 58);
    const DateTime newYear1980 = DateTime::encode(1980, 1, 1, 0, 0, 0);

    struct Case {
        const char* format;
        DateTime dt;
        const DateLocale* loc;
        const char* expected;
    };
    // Letters in upper case act like lower case, "nn" is the minute, brackets are copied as they
    // are, and an empty format gives an empty text.
    const Case cases[] = {
        {"d. mmmm yyyy hh:mm:ss", march7, &english, "7. March 2001 09:05:02"},
        {"d-mmmm-yyyy_hh-mm-ss", march7, &english, "7-March-2001_09-05-02"},
        {"d. mmmm yyyy hh:mm:ss", march7, &german, "7. M\xC3\xA4rz 2001 09:05:02"},
        {"d-mmmm-yyyy_hh-mm-ss", march7, &german, "7-M\xC3\xA4rz-2001_09-05-02"},
        {"d. mmmm yyyy hh:mm:ss", lateDecember, &english, "31. December 2107 23:59:58"},
        {"d-mmmm-yyyy_hh-mm-ss", newYear1980, &english, "1-January-1980_00-00-00"},
        // ":" is the locale's separator; "-" is copied as it is.
        {"d. mmmm yyyy hh:mm:ss", march7, &dotted, "7. March 2001 09.05.02"},
        {"d-mmmm-yyyy_hh-mm-ss", march7, &dotted, "7-March-2001_09-05-02"},
        // "mm" is the month unless an hour comes before it.
        {"dd.mm.yyyy", march7, &english, "07.03.2001"},
        {"d.m.yy h:m", march7, &english, "7.3.01 9:5"},
        {"hh mmmm", march7, &english, "09 March"},
        {"mmm yyyy", march7, &german, "M\xC3\xA4r 2001"},
        {"hh:nn:ss", march7, &english, "09:05:02"},
        {"D-MMMM-YYYY_HH-MM-SS", march7, &english, "7-March-2001_09-05-02"},
        {"(hh)[mm]", march7, &english, "(09)[05]"},
        {"", march7, &english, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.format);
        EXPECT_EQ(formatDateTime(c.format, c.dt, *c.loc), c.expected);
    }
}

TEST(DateLocale, ReadsMonthNamesFromTheLocale)
{
    // Index 8 is September; under C.UTF-8 the names are English.
    const DateLocale c = DateLocale::fromLocaleName("C.UTF-8");
    EXPECT_EQ(c.longMonthNames[0], "January");
    EXPECT_EQ(c.longMonthNames[11], "December");
    EXPECT_EQ(c.shortMonthNames[8], "Sep");
    EXPECT_EQ(c.timeSeparator, ":");

    // An unknown locale still gives names a date text can be made of.
    const DateLocale unknown = DateLocale::fromLocaleName("xx_NOWHERE.UTF-8");
    EXPECT_EQ(unknown.longMonthNames[2], "March");
}

TEST(DateLocale, ConvertsGermanMonthNamesToUtf8)
{
    bool tested = false;
    // Each installed German locale must give "März" in UTF-8, including de_DE.ISO-8859-1, whose
    // own text is in another encoding.
    for (const char* name : {"de_DE.UTF-8", "de_DE.ISO-8859-1", "de_DE"}) {
        if (!localeInstalled(name))
            continue;
        SCOPED_TRACE(name);
        EXPECT_EQ(DateLocale::fromLocaleName(name).longMonthNames[2], "M\xC3\xA4rz");
        tested = true;
    }
    if (!tested)
        GTEST_SKIP() << "no German locale installed";
}

TEST(DateLocale, TakesTheEnvironmentsLocaleWithLcAllFirst)
{
    if (!localeInstalled("de_DE.UTF-8"))
        GTEST_SKIP() << "de_DE.UTF-8 not installed";

    struct SavedEnv {
        const char* name;
        std::optional<std::string> value;
    };
    // LC_ALL is set to German while LC_TIME and LANG are set to C, so a German month name shows
    // that LC_ALL took precedence over the other two.
    SavedEnv saved[] = {{"LC_ALL", std::nullopt}, {"LC_TIME", std::nullopt}, {"LANG", std::nullopt}};
    for (auto& s : saved) {
        if (const char* v = std::getenv(s.name))
            s.value = v;
    }
    ::setenv("LC_ALL", "de_DE.UTF-8", 1);
    ::setenv("LC_TIME", "C.UTF-8", 1);
    ::setenv("LANG", "C.UTF-8", 1);
    const DateLocale loc = DateLocale::fromEnvironment();
    // The variables are restored before the check, so that later tests in this process see the
    // environment as it was.
    for (const auto& s : saved) {
        if (s.value)
            ::setenv(s.name, s.value->c_str(), 1);
        else
            ::unsetenv(s.name);
    }
    EXPECT_EQ(loc.longMonthNames[2], "M\xC3\xA4rz");
}
