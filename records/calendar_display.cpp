#include "calendar_display.h"

#include <cinttypes>
#include <cmath>
#include <cstdio>

namespace velorin {
namespace {

constexpr double kTenthsPerDay = 864000.0;

// First day of the Gregorian calendar, 15 October 1582, as a day number
// counted like the Julian Day but starting at midnight (JD + 0.5, floored).
constexpr std::int64_t kFirstGregorianDayNumber = 2299161;

std::int64_t FloorToInt(double value) noexcept {
  return static_cast<std::int64_t>(std::floor(value));
}

// The inverse of the Julian Day formula for a whole day number counted from
// midnight; every division rounds down so that negative years come out right.
void CivilDateFromDayNumber(std::int64_t dayNumber, DisplayDateTime& out) noexcept {
  std::int64_t a = dayNumber;
  if (dayNumber >= kFirstGregorianDayNumber) {
    const std::int64_t alpha = FloorToInt((static_cast<double>(dayNumber) - 1867216.25) / 36524.25);
    a = dayNumber + 1 + alpha - FloorToInt(static_cast<double>(alpha) / 4.0);
  }
  const std::int64_t b = a + 1524;
  const std::int64_t c = FloorToInt((static_cast<double>(b) - 122.1) / 365.25);
  const std::int64_t d = FloorToInt(365.25 * static_cast<double>(c));
  const std::int64_t e = FloorToInt(static_cast<double>(b - d) / 30.6001);
  out.day = static_cast<int>(b - d - FloorToInt(30.6001 * static_cast<double>(e)));
  out.month = static_cast<int>(e < 14 ? e - 1 : e - 13);
  out.year = out.month > 2 ? c - 4716 : c - 4715;
}

}  // namespace

bool DisplayDateFromJulianDay(double julianDay, DisplayDateTime& out) noexcept {
  if (!std::isfinite(julianDay) || std::fabs(julianDay) > kMaxDisplayableJulianDay) return false;
  // Julian Days begin at noon; the civil day begins half a day earlier.
  const double fromMidnight = julianDay + 0.5;
  std::int64_t dayNumber = FloorToInt(fromMidnight);
  std::int64_t tenths = std::llround((fromMidnight - static_cast<double>(dayNumber)) * kTenthsPerDay);
  if (tenths >= static_cast<std::int64_t>(kTenthsPerDay)) {
    ++dayNumber;
    tenths = 0;
  }
  DisplayDateTime date;
  CivilDateFromDayNumber(dayNumber, date);
  date.hour = static_cast<int>(tenths / 36000);
  date.minute = static_cast<int>(tenths / 600 % 60);
  date.tenthsOfSecond = static_cast<int>(tenths % 600);
  out = date;
  return true;
}

int FormatDisplayDate(const DisplayDateTime& date, char* buffer, std::size_t size) noexcept {
  const char* sign = date.year < 0 ? "-" : "";
  const std::int64_t magnitude = date.year < 0 ? -date.year : date.year;
  return std::snprintf(buffer, size, "%s%04" PRId64 "-%02d-%02d %02d:%02d:%02d.%d", sign, magnitude,
                       date.month, date.day, date.hour, date.minute, date.tenthsOfSecond / 10,
                       date.tenthsOfSecond % 10);
}

std::optional<std::string> JulianDayDateText(double julianDay, DateStyle style) {
  DisplayDateTime date;
  if (!DisplayDateFromJulianDay(julianDay, date)) return std::nullopt;
  char text[48];
  const int length = FormatDisplayDate(date, text, sizeof text);
  // Every date within kMaxDisplayableJulianDay fits.
  if (length <= 0 || static_cast<std::size_t>(length) >= sizeof text) return std::nullopt;
  std::string shown(text, static_cast<std::size_t>(length));
  if (style == DateStyle::Iso8601) {
    shown[shown.find(' ')] = 'T';
    // ISO 8601 wants a sign on a year beyond four digits; the minus of a
    // negative one is there already.
    if (date.year > 9999) shown.insert(0, 1, '+');
  }
  return shown;
}

}  // namespace velorin
