// The parts of the user's LC_TIME locale that the date texts use, in UTF-8.
#pragma once

#include <array>
#include <string>

namespace vistrel {

struct DateLocale {
    std::array<std::string, 12> longMonthNames;
    std::array<std::string, 12> shortMonthNames;
    std::string timeSeparator = ":";

    // English names, also the fallback for a name the locale does not give.
    static DateLocale english();
    // The locale that the environment names for LC_TIME (LC_ALL, then
    // LC_TIME, then LANG).
    static DateLocale fromEnvironment();
    // A locale by name. A locale that is not installed gives the English
    // names: a date text must always be made.
    static DateLocale fromLocaleName(const std::string& name);
};

} // namespace vistrel
