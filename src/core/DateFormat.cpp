/*
 * Turns a DateTime into text in one pass over the format. A run of the same format letter, in any
 * case, becomes a number or a month name. Every other character is copied one at a time, except
 * ':', which becomes the locale's separator.
 */
#include "core/DateFormat.h"

#include "core/AsciiCase.h"

#include <cstddef>

namespace vistrel {

namespace {

// Pads with leading zeros up to minDigits and never cuts a longer number: 7 with 2 gives "07", and
// 2025 with 4 stays "2025".
void appendNumber(std::string& out, int value, int minDigits)
{
    std::string digits = std::to_string(value);
    if (static_cast<int>(digits.size()) < minDigits)
        out.append(static_cast<std::size_t>(minDigits) - digits.size(), '0');
    out += digits;
}

} // namespace

std::string formatDateTime(std::string_view format, DateTime dt, const DateLocale& loc)
{
    const DateTime::Parts p = dt.decode();
    // Zero-based index into the locale's month-name arrays, used only for mmm and mmmm.
    const auto month = static_cast<std::size_t>(p.month - 1);
    std::string out;
    out.reserve(format.size() + 16);

    bool afterHour = false;
    std::size_t i = 0;
    while (i < format.size()) {
        const char c = asciiLower(format[i]);
        const bool formatLetter = c == 'd' || c == 'm' || c == 'y' || c == 'h' || c == 'n' || c == 's';
        std::size_t run = 1;
        if (formatLetter) {
            // Only format letters form runs, so "::" gives two separators.
            while (i + run < format.size() && asciiLower(format[i + run]) == c)
                ++run;
        }
        // Any run of two or more pads to two digits, so "ddd" gives the same as "dd".
        const int digits = run >= 2 ? 2 : 1;
        switch (c) {
        case 'd':
            appendNumber(out, p.day, digits);
            break;
        // Name forms come before the hour rule, so "hh mmm" still gives the short month name. In
        // "hh-mm" the hour sets afterHour, '-' leaves it, and "mm" gives the minutes. In "mm/dd"
        // no hour precedes, so "mm" is the month.
        case 'm':
            if (run >= 4)
                out += loc.longMonthNames[month];
            else if (run == 3)
                out += loc.shortMonthNames[month];
            else if (afterHour)
                appendNumber(out, p.minute, digits);
            else
                appendNumber(out, p.month, digits);
            break;
        case 'y':
            // "y" and "yy" both give two digits, so 2005 becomes "05". Three or more letters give
            // at least four digits.
            if (run <= 2)
                appendNumber(out, p.year % 100, 2);
            else
                appendNumber(out, p.year, 4);
            break;
        case 'h':
            appendNumber(out, p.hour, digits);
            break;
        case 'n':
            appendNumber(out, p.minute, digits);
            break;
        case 's':
            appendNumber(out, p.second, digits);
            break;
        case ':':
            out += loc.timeSeparator;
            break;
        default:
            out += format[i];
            break;
        }
        // Only another format letter ends the hour's claim on a following "m".
        if (formatLetter)
            afterHour = c == 'h';
        i += run;
    }
    return out;
}

} // namespace vistrel
