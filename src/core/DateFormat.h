// Date-time values as text, with the format letters of the preview's date
// text ("d. mmmm yyyy hh:mm:ss") and the JPEG file names ("d-mmmm-yyyy_hh-mm-ss").
//
//   d / dd        day of the month without / with a leading zero
//   m / mm        month number without / with a leading zero; the minutes
//                 instead when they follow an hour (other characters between
//                 the two, such as ":" or "-", do not change this)
//   mmm / mmmm    the month's short / long name in the locale
//   yy / yyyy     the year in two / four digits
//   h / hh        the hour 0..23 without / with a leading zero
//   n / nn        the minutes without / with a leading zero
//   s / ss        the seconds without / with a leading zero
//   :             the locale's time separator
//
// Letters are taken without regard to case. Every other character is copied.
#pragma once

#include "core/DateLocale.h"
#include "core/DateTime.h"

#include <string>
#include <string_view>

namespace vistrel {

std::string formatDateTime(std::string_view format, DateTime dt, const DateLocale& loc);

} // namespace vistrel
