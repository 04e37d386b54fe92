#include "record_table.h"

#include <cmath>
#include <cstdio>
#include <string_view>

#include "calendar_display.h"

namespace velorin {
namespace {

// Field widths shared by the heading and the rows; the name column is as
// wide as the record's name field.
constexpr int kIndexWidth = 7;
constexpr int kJulianDayWidth = 15;
constexpr int kDateWidth = 22;
constexpr int kNumberWidth = 14;

constexpr double kLargestFixedMagnitude = 1.0e12;

// Room for "%.6e" or for "%.6f" of anything below kLargestFixedMagnitude.
struct NumberText {
  char text[32];
};

NumberText FormatNumber(double value) noexcept {
  NumberText result{};
  // Fixed notation for ordinary values; the exponent form keeps huge
  // values, infinities and NaN readable and short.
  const char* format =
      std::isfinite(value) && std::fabs(value) < kLargestFixedMagnitude ? "%.6f" : "%.6e";
  std::snprintf(result.text, sizeof result.text, format, value);
  return result;
}

struct DateText {
  char text[48];
};

DateText FormatPerihelionDate(double julianDay) noexcept {
  DateText result{};
  DisplayDateTime date;
  if (DisplayDateFromJulianDay(julianDay, date)) {
    FormatDisplayDate(date, result.text, sizeof result.text);
  } else {
    std::snprintf(result.text, sizeof result.text, "-");
  }
  return result;
}

// The padding counts what the name takes in the output, escapes included.
void AppendPaddedName(std::string& out, const CometRecord& record, NameForm nameForm) {
  const std::size_t before = out.size();
  AppendName(out, NameFieldText(record.name), nameForm);
  const std::size_t shown = out.size() - before;
  if (shown < kCometNameFieldSize) out.append(kCometNameFieldSize - shown, ' ');
}

}  // namespace

void AppendRecordTableHeading(std::string& out) {
  const int nameWidth = static_cast<int>(kCometNameFieldSize);
  out += FormatText("%*s  %-*s  %*s  %-*s  %*s  %*s  %*s  %*s  %*s  %*s  %*s\n", kIndexWidth, "n",
                    nameWidth, "nom", kJulianDayWidth, "jour julien", kDateWidth, "date et heure",
                    kNumberWidth, "q ou a", kNumberWidth, "e", kNumberWidth, "col88", kNumberWidth,
                    "col97", kNumberWidth, "col106", kNumberWidth, "col115", kNumberWidth, "col121");
}

void AppendRecordTableRow(std::string& out, std::size_t index, const CometRecord& record,
                          NameForm nameForm) {
  out += FormatText("%*llu  ", kIndexWidth, static_cast<unsigned long long>(index));
  AppendPaddedName(out, record, nameForm);
  out += FormatText("  %*s  %-*s  %*s  %*s  %*s  %*s  %*s  %*s  %*s\n", kJulianDayWidth,
                    FormatNumber(record.perihelionJd).text, kDateWidth,
                    FormatPerihelionDate(record.perihelionJd).text, kNumberWidth,
                    FormatNumber(record.qOrSemiMajorAxis).text, kNumberWidth,
                    FormatNumber(record.eccentricity).text, kNumberWidth,
                    FormatNumber(record.col88Value).text, kNumberWidth,
                    FormatNumber(record.col97Value).text, kNumberWidth,
                    FormatNumber(record.col106Value).text, kNumberWidth,
                    FormatNumber(record.col115Value).text, kNumberWidth,
                    FormatNumber(record.col121Value).text);
}

}  // namespace velorin
