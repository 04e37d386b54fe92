#pragma once

// Turning a Julian Day back into a calendar date and time, for showing the
// perihelion of a record to a person. Display only: the records themselves
// are never computed from it.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace velorin {

// A calendar date with its time of day rounded to the tenth of a second.
// The calendar is the Gregorian one from 15 October 1582 on and the Julian
// one before it, as the conversion uses; years are astronomical (year 0 is
// 1 BC, year -1 is 2 BC).
struct DisplayDateTime {
  std::int64_t year = 0;
  int month = 1;   // 1..12
  int day = 1;     // 1..31
  int hour = 0;    // 0..23
  int minute = 0;  // 0..59
  int tenthsOfSecond = 0;  // 0..599
};

// Largest |Julian Day| that DisplayDateFromJulianDay accepts: far beyond any
// real date, small enough that the tenths of a second stay exact in a double.
constexpr double kMaxDisplayableJulianDay = 1.0e9;

// Fills `out` with the date and time of `julianDay`. The time is rounded to
// the nearest tenth of a second, carrying into the next day when it rounds
// up to midnight. False, leaving `out` unchanged, for NaN, infinities and
// values beyond kMaxDisplayableJulianDay. Never allocates or throws.
bool DisplayDateFromJulianDay(double julianDay, DisplayDateTime& out) noexcept;

// Writes `date` as "YYYY-MM-DD hh:mm:ss.s" (a negative year with its minus
// sign, at least four digits) into `buffer`, always NUL-terminated. Returns
// the number of characters the full text needs, as snprintf does.
int FormatDisplayDate(const DisplayDateTime& date, char* buffer, std::size_t size) noexcept;

enum class DateStyle {
  Readable,  // "1997-03-29 00:40:53.8", as FormatDisplayDate writes it
  Iso8601,   // "1997-03-29T00:40:53.8"; a year beyond 9999 with its "+"
};

// The date and time of `julianDay` in `style`; nothing when the Julian Day
// has no date (see DisplayDateFromJulianDay), where each view shows what it
// shows instead. Throws nothing but std::bad_alloc.
std::optional<std::string> JulianDayDateText(double julianDay, DateStyle style);

}  // namespace velorin
