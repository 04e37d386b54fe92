#include "julian_day.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <ostream>
#include <random>
#include <sstream>

#include "test_files.h"

namespace velorin {
namespace {

using test::DoubleBits;

struct JulianDayCase {
  const char* what;
  CalendarDate date;  // hour, minute, second, day, month, year
  double expected;
};

std::ostream& operator<<(std::ostream& out, const JulianDayCase& c) { return out << c.what; }

// Expected values are counted from known dates by whole days (J2000.0 noon
// is 2451545.0, the modified Julian Day epoch 1858-11-17 is 2400000.5, the
// Julian calendar's 1 January 4713 BC at noon is 0), not by the formula.
// A fraction of 0.25, 0.5, ... is exact, and the last addition to a Julian
// Day of millions rounds away the bits that the stored constants add.
const JulianDayCase kJulianDayCases[] = {
    {"J2000.0 noon", {12, 0, 0, 1, 1, 2000}, 2451545.0},
    {"J2000.0 midnight", {0, 0, 0, 1, 1, 2000}, 2451544.5},
    {"6 h", {6, 0, 0, 1, 1, 2000}, 2451544.75},
    {"18 h", {18, 0, 0, 1, 1, 2000}, 2451545.25},
    {"1 h 30 min", {1, 30, 0, 1, 1, 2000}, 2451544.5625},
    {"5400 s", {0, 0, 5400, 1, 1, 2000}, 2451544.5625},
    {"MJD epoch", {0, 0, 0, 17, 11, 1858}, 2400000.5},
    {"1900-01-01", {0, 0, 0, 1, 1, 1900}, 2415020.5},
    // The calendar switch: 4 October (Julian) is followed by 15 October.
    {"1582-10-04, last Julian day", {0, 0, 0, 4, 10, 1582}, 2299159.5},
    {"1582-10-15, first Gregorian day", {0, 0, 0, 15, 10, 1582}, 2299160.5},
    // 14 October reads 1582.1014, just below the threshold: Julian, so it is
    // the same day as Gregorian 24 October.
    {"1582-10-14 read as Julian", {0, 0, 0, 14, 10, 1582}, 2299169.5},
    {"1582-10-24", {0, 0, 0, 24, 10, 1582}, 2299169.5},
    // January 1583 is shifted into year 1582, month 13: already Gregorian.
    // 15 Oct 1582 + 17 + 30 + 31 days.
    {"1583-01-01", {0, 0, 0, 1, 1, 1583}, 2299238.5},
    {"2000-02-29, leap day", {0, 0, 0, 29, 2, 2000}, 2451603.5},
    {"2000-03-01, month 3 not shifted", {0, 0, 0, 1, 3, 2000}, 2451604.5},
    // 1900 is no Gregorian leap year: 29 February is 1 March (2415020.5 + 59).
    {"1900-02-29 does not exist", {0, 0, 0, 29, 2, 1900}, 2415079.5},
    {"1900-03-01", {0, 0, 0, 1, 3, 1900}, 2415079.5},
    {"month 0 is December of the year before", {0, 0, 0, 1, 0, 2000}, 2451513.5},
    {"month 13 is January of the year after", {0, 0, 0, 1, 13, 1999}, 2451544.5},
    // The date of a blank line: floor(-365.25) = -366 and floor(13 * 30.6001)
    // = 397; truncation would give one day more.
    {"all fields zero", {0, 0, 0, 0, 0, 0}, 1720994.5 + 31},
    {"Julian Day zero", {12, 0, 0, 1, 1, -4712}, 0.0},
    // Year -1 is not a Julian leap year, year 0 is: 1 January of year 1
    // (1721423.5) less 306 days (March to December of year 0) less 366.
    {"year -1, 1 March", {0, 0, 0, 1, 3, -1}, 1720751.5},
    {"year -1, 15 January (shifted to year -2)", {0, 0, 0, 15, 1, -1}, 1720706.5},
    // A day fraction counts as it stands: day 1.5 of January 4713 BC makes
    // the date part exactly 0, so the result is the time of day alone. The
    // bits were worked out in exact rational arithmetic on the stored
    // constants with one rounding per step; dividing by 3600, 60 or 24
    // instead gives one unit in the last place more in each of these (30 s
    // is then the double nearest 1/2880, 0x1.6c16c16c16c17p-12).
    {"time of day by the stored constants, 30 s", {0, 0, 30, 1.5, 1, -4712}, 0x1.6c16c16c16c16p-12},
    {"time of day by the stored constants, 3 s", {0, 0, 3, 1.5, 1, -4712}, 0x1.23456789abcdep-15},
    {"time of day by the stored constants, 31 min", {0, 31, 0, 1.5, 1, -4712}, 0x1.60b60b60b60b5p-6},
    {"time of day by the stored constants, 28 min 30 s", {0, 28, 30, 1.5, 1, -4712},
     0x1.4444444444444p-6},
    {"time of day, 1 h", {1, 0, 0, 1.5, 1, -4712}, 0x1.5555555555555p-5},
    // A day count far beyond the month puts a negative year on the Gregorian
    // side (test value 1850.03): C = floor(-54787.5) = -54788, D = 122,
    // A = floor(-1.5) = -2, correction floor(-0.5) + 4 = 3.
    {"Gregorian correction of a negative year uses floor", {0, 0, 0, 20000000, 3, -150}, 21666331.5},
};

class JulianDayTest : public ::testing::TestWithParam<JulianDayCase> {};

TEST_P(JulianDayTest, GivesTheExactBits) {
  const JulianDayCase& c = GetParam();
  const double jd = ComputeJulianDay(c.date);
  EXPECT_EQ(DoubleBits(jd), DoubleBits(c.expected)) << "got " << std::hexfloat << jd << ", expected " << c.expected;
}

INSTANTIATE_TEST_SUITE_P(Dates, JulianDayTest, ::testing::ValuesIn(kJulianDayCases));

// The same value to the last bit, zeros by their sign; any NaN equals any
// NaN, since the sign and payload of a NaN depend on which operand carried
// it, which a harmless reordering of the operations changes.
::testing::AssertionResult SameValue(double got, double expected) {
  if (std::isnan(got) && std::isnan(expected)) return ::testing::AssertionSuccess();
  if (DoubleBits(got) == DoubleBits(expected)) return ::testing::AssertionSuccess();
  std::ostringstream values;
  values << std::hexfloat << got << " instead of " << expected;
  return ::testing::AssertionFailure() << values.str();
}

// Where the processor has a rounding instruction the floors use it; the
// values must be those of the plain computation for every kind of input:
// whole and half numbers around the floor's steps, both zeros, huge
// magnitudes, infinities and NaN.
TEST(JulianDay, SameValuesWithAndWithoutTheRoundingInstruction) {
  std::mt19937_64 random(1582);
  const double specials[] = {0.0, -0.0, 0.5, -0.5, 1.0, -1.0, 2.0 / 3.0, -1e-300, 4503599627370496.5,
                             -4503599627370497.0, 1e300, -1e300, std::numeric_limits<double>::infinity(),
                             -std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN(),
                             -std::numeric_limits<double>::quiet_NaN()};
  const auto anyValue = [&]() {
    switch (random() % 4) {
      case 0: return specials[random() % (sizeof specials / sizeof specials[0])];
      case 1: return static_cast<double>(static_cast<std::int64_t>(random() % 20001) - 10000) / 2.0;
      case 2: return std::ldexp(static_cast<double>(random() >> 11), static_cast<int>(random() % 200) - 100) *
                     (random() % 2 ? 1.0 : -1.0);
      default: return static_cast<double>(random() % 4000) - 1000.0 + static_cast<double>(random() % 100) / 100.0;
    }
  };
  for (int i = 0; i < 200000; ++i) {
    CalendarDate date;
    date.year = anyValue();
    date.month = anyValue();
    date.day = anyValue();
    date.hour = anyValue();
    date.minute = anyValue();
    date.second = anyValue();
    ASSERT_TRUE(SameValue(ComputeJulianDay(date), ComputeJulianDayWithoutRoundInstruction(date)))
        << date.year << "-" << date.month << "-" << date.day << " " << date.hour << ":" << date.minute << ":"
        << date.second;
  }
}

}  // namespace
}  // namespace velorin
