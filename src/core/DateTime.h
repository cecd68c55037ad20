// A local date and time as a day count since 30 December 1899 with the time of
// day as the fraction, the value the export's file names and the preview's
// date text are made from. Days before that date count negative while their
// time of day still adds to the magnitude (-1.5 is 29 December 1899, 12:00).
#pragma once

namespace vistrel {

struct DateTime {
    struct Parts {
        int year = 1899;
        int month = 12;
        int day = 30;
        int hour = 0;
        int minute = 0;
        int second = 0;
        int millisecond = 0;
    };

    double value = 0.0;

    // Throws DateConversionError for a field out of its range (years 1..9999).
    static DateTime encode(int year, int month, int day, int hour = 0, int minute = 0, int second = 0,
                           int millisecond = 0);
    static DateTime encode(const Parts& parts);

    // The fields back, rounded to whole milliseconds so that a value made by
    // encode() gives exactly the fields it was made from.
    Parts decode() const;
};

// Days from 1 January 1970 to a date of the proleptic Gregorian calendar,
// negative before it, and back. Shared with the file-time conversion.
long long daysFromCivil(int year, int month, int day);
void civilFromDays(long long days, int& year, int& month, int& day);

} // namespace vistrel
