// The date shown for a perihelion must be the date the conversion turned
// into that Julian Day.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "calendar_display.h"
#include "julian_day.h"

namespace velorin {
namespace {

std::string Shown(double julianDay) {
  DisplayDateTime date;
  if (!DisplayDateFromJulianDay(julianDay, date)) return "refused";
  char text[64];
  FormatDisplayDate(date, text, sizeof text);
  return text;
}

struct KnownDay {
  double julianDay;
  const char* shown;
};

TEST(CalendarDisplay, KnownJulianDays) {
  const KnownDay cases[] = {
      {2451545.0, "2000-01-01 12:00:00.0"},
      {2299160.5, "1582-10-15 00:00:00.0"},  // first Gregorian day
      {2299159.5, "1582-10-04 00:00:00.0"},  // last Julian day, just before it
      {0.0, "-4712-01-01 12:00:00.0"},
      {-0.5, "-4712-01-01 00:00:00.0"},
      {-1.0, "-4713-12-31 12:00:00.0"},
      {1721025.5, "-0001-11-30 00:00:00.0"},  // the date of a blank source line
      {2450536.5284, "1997-03-29 00:40:53.8"},
      // Rounding to the tenth of a second carries across midnight, the end
      // of a month and the end of a year.
      {2451544.4999999, "2000-01-01 00:00:00.0"},
      {2451575.4999999, "2000-02-01 00:00:00.0"},
      {2451544.49999, "1999-12-31 23:59:59.1"},
      {5373484.5, "10000-01-01 00:00:00.0"},
  };
  for (const KnownDay& known : cases) {
    EXPECT_EQ(Shown(known.julianDay), known.shown) << std::to_string(known.julianDay);
  }
}

TEST(CalendarDisplay, RefusesWhatHasNoDate) {
  for (double value : {std::numeric_limits<double>::quiet_NaN(),
                       std::numeric_limits<double>::infinity(),
                       -std::numeric_limits<double>::infinity(), 2.0e9, -2.0e9}) {
    EXPECT_EQ(Shown(value), "refused") << value;
  }
}

bool IsJulianLeapYear(std::int64_t year) { return ((year % 4) + 4) % 4 == 0; }

bool IsGregorianLeapYear(std::int64_t year) {
  return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

int DaysInMonth(std::int64_t year, int month) {
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month != 2) return kDays[month - 1];
  const bool leap = year < 1583 ? IsJulianLeapYear(year) : IsGregorianLeapYear(year);
  return leap ? 29 : 28;
}

// 5 to 14 October 1582 do not exist: the conversion maps them onto the
// Gregorian days that follow, so they cannot come back.
bool SkippedBySwitch(std::int64_t year, int month, int day) {
  return year == 1582 && month == 10 && day >= 5 && day <= 14;
}

// Every day over six thousand years, each with its own time of day, goes
// through the conversion's Julian Day and back.
TEST(CalendarDisplay, GivesBackEveryDateTheConversionComputes) {
  int checked = 0;
  int mismatches = 0;
  for (std::int64_t year = -4000; year <= 2400; ++year) {
    for (int month = 1; month <= 12; ++month) {
      for (int day = 1; day <= DaysInMonth(year, month); ++day) {
        if (SkippedBySwitch(year, month, day)) continue;
        const int hour = (day * 7 + month) % 24;
        const int minute = (day * 13 + static_cast<int>(year % 60 + 60)) % 60;
        const int tenths = (day * 97 + month * 31) % 600;
        CalendarDate date;
        date.year = static_cast<double>(year);
        date.month = month;
        date.day = day;
        date.hour = hour;
        date.minute = minute;
        date.second = tenths / 10.0;
        DisplayDateTime shown;
        ++checked;
        if (!DisplayDateFromJulianDay(ComputeJulianDay(date), shown) || shown.year != year ||
            shown.month != month || shown.day != day || shown.hour != hour ||
            shown.minute != minute || shown.tenthsOfSecond != tenths) {
          if (++mismatches <= 5) {
            ADD_FAILURE() << year << "-" << month << "-" << day << " " << hour << ":" << minute
                          << ":" << tenths / 10.0 << " came back as " << shown.year << "-"
                          << shown.month << "-" << shown.day << " " << shown.hour << ":"
                          << shown.minute << ":" << shown.tenthsOfSecond / 10.0;
          }
        }
      }
    }
  }
  EXPECT_EQ(mismatches, 0) << "of " << checked << " dates";
}

}  // namespace
}  // namespace velorin
