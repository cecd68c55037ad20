/*
 * Converts between calendar fields and a double counting days from 30 December 1899, with the time
 * of day as the fraction. encode checks the fields, counts days with civilToDays shifted by
 * epochDay, and adds the fraction for days from 0 on but subtracts it for negative days. decode
 * undoes this by truncating, rounding the fraction to milliseconds and carrying a full day.
 * daysFromCivil and civilFromDays are the day-count conversions underneath.
 */
#include "core/DateTime.h"

#include "core/Errors.h"

#include <cmath>

namespace vistrel {

namespace {

constexpr long long msPerDay = 86'400'000;

bool isLeapYear(int year)
{
    // 1900 is not a leap year; 2000 is.
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int daysInMonth(int year, int month)
{
    static constexpr int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // encode checks month before calling this, so the index stays within 0..11.
    return month == 2 && isLeapYear(year) ? 29 : days[month - 1];
}

// Counted in 400-year eras, which repeat exactly: no tables, no loops.
constexpr long long civilToDays(int year, int month, int day)
{
    // Years are counted from March, putting the leap day last: 15 February 2000 counts in year
    // 1999.
    const long long y = static_cast<long long>(year) - (month <= 2 ? 1 : 0);
    // Rounds toward minus infinity: y = -1 gives era -1, not 0.
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const long long yearOfEra = y - era * 400;
    // Months from March: March gives 0, April (153 + 2) / 5 = 31.
    const long long dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
    const long long dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    // 1 January 1970 gives y 1969, era 4, yearOfEra 369, dayOfYear 306, dayOfEra 135080; 584388 +
    // 135080 - 719468 = 0.
    return era * 146097 + dayOfEra - 719468;
}

// 30 December 1899 counted from 1 January 1970.
constexpr long long epochDay = civilToDays(1899, 12, 30);
static_assert(epochDay == -25569);

} // namespace

long long daysFromCivil(int year, int month, int day)
{
    return civilToDays(year, month, day);
}

void civilFromDays(long long days, int& year, int& month, int& day)
{
    days += 719468;
    // Floor division for negative counts, as in civilToDays.
    const long long era = (days >= 0 ? days : days - 146096) / 146097;
    const long long dayOfEra = days - era * 146097;
    // Leap days are taken out before dividing by 365: dayOfEra 146096, an era's last day, gives
    // 145999 / 365 = 399.
    const long long yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const long long dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const long long mp = (5 * dayOfYear + 2) / 153;
    day = static_cast<int>(dayOfYear - (153 * mp + 2) / 5 + 1);
    // mp counts months from March; 10 and 11 are January and February, which belong to the next
    // year.
    month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    year = static_cast<int>(yearOfEra + era * 400 + (month <= 2 ? 1 : 0));
}

DateTime DateTime::encode(int year, int month, int day, int hour, int minute, int second, int millisecond)
{
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > daysInMonth(year, month))
        throw DateConversionError("The date is not valid");
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 || millisecond < 0 ||
        millisecond > 999)
        throw DateConversionError("The time is not valid");

    // 1 January 1970 gives 0 - (-25569) = 25569.
    const long long days = daysFromCivil(year, month, day) - epochDay;
    const long long ms = ((hour * 60LL + minute) * 60 + second) * 1000 + millisecond;
    const double time = static_cast<double>(ms) / static_cast<double>(msPerDay);
    const double whole = static_cast<double>(days);
    // 29 December 1899 12:00 has days -1 and time 0.5, so it gives -1.5.
    return DateTime{days >= 0 ? whole + time : whole - time};
}

DateTime DateTime::encode(const Parts& p)
{
    return encode(p.year, p.month, p.day, p.hour, p.minute, p.second, p.millisecond);
}

DateTime::Parts DateTime::decode() const
{
    const double whole = std::trunc(value);
    long long days = static_cast<long long>(whole);
    // For -1.5, whole is -1 and the fraction 0.5 gives 43200000 ms.
    long long ms = std::llround(std::fabs(value - whole) * static_cast<double>(msPerDay));
    // A fraction such as 0.99999999999 rounds to 86400000 ms, a full day.
    if (ms >= msPerDay) {
        // A fraction a hair below a whole day rounds up into the next day,
        // which for negative values lies further from zero.
        ms -= msPerDay;
        days += value < 0 ? -1 : 1;
    }

    Parts p;
    // Adding epochDay turns the count back into days from 1 January 1970.
    civilFromDays(days + epochDay, p.year, p.month, p.day);
    p.millisecond = static_cast<int>(ms % 1000);
    p.second = static_cast<int>(ms / 1000 % 60);
    p.minute = static_cast<int>(ms / 60'000 % 60);
    // After the carry, ms stays below msPerDay, so hour is at most 23.
    p.hour = static_cast<int>(ms / 3'600'000);
    return p;
}

} // namespace vistrel
