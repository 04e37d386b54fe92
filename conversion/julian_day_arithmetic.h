#pragma once

// The arithmetic of ComputeJulianDay as an inline function (internal to the
// conversion library), for julian_day.cpp and for the record builder, which
// compiles it into its own code instead of calling it for every line.

#include <cmath>

#include "julian_day.h"

#if (defined(__x86_64__) || defined(__i386__)) && defined(__GNUC__)
// Code compiled for SSE4.1 (chosen when the program runs) floors with one
// instruction instead of a short sequence of conversions and comparisons or
// a call; the results are the same.
#define VELORIN_HAVE_ROUND_INSTRUCTION 1
#else
#define VELORIN_HAVE_ROUND_INSTRUCTION 0
#endif

namespace velorin {
namespace julian_day {

// The host program's dates were computed with these stored constants; the
// time of day is multiplied by them, not divided by 3600, 60 and 24, so that
// the last bits agree.
constexpr double K3600 = 0.0002777777777777778;
constexpr double K60 = 0.016666666666666666;
constexpr double K24 = 0.041666666666666664;

// The date read as the number year.monthday above which the Gregorian
// calendar applies (the day after 4 October 1582 is 15 October 1582).
constexpr double kGregorianStart = 1582.10145;

// The computation of ComputeJulianDay, inlined wherever it is used, so that
// it takes the instructions of the code around it.
#if defined(__GNUC__)
inline __attribute__((always_inline))
#else
inline
#endif
double JulianDayOf(const CalendarDate& date) noexcept {
  // January and February count as months 13 and 14 of the year before.
  double y = date.year;
  double m = date.month;
  if (date.month < 3.0) {
    y = date.year - 1.0;
    m = date.month + 12.0;
  }

  // floor, not truncation: the two differ for negative years.
  const double d = std::floor((m + 1.0) * 30.6001);
  const double c = std::floor(y * 365.25);
  double jd = ((c + d) + date.day) + 1720994.5;

  const double calendarValue = ((date.day * 0.0001) + (m * 0.01)) + y;
  if (calendarValue > kGregorianStart) {
    const double a = std::floor(y * 0.01);
    jd = (std::floor(a * 0.25) + (2.0 - a)) + jd;
  }

  return jd + (((date.second * K3600) + (date.minute * K60)) + date.hour) * K24;
}

#if VELORIN_HAVE_ROUND_INSTRUCTION
// Whether this processor has SSE4.1 and its rounding instruction.
bool ProcessorHasRoundInstruction() noexcept;
#endif

}  // namespace julian_day
}  // namespace velorin
