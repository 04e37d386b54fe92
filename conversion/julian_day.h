#pragma once

// Julian Day of a calendar date with a time of day.

namespace velorin {

// A calendar date with its time of day. No field is range-checked: values
// outside the calendar (month 0, day 31 in February, a fractional day) enter
// the computation as they stand.
struct CalendarDate {
  double hour = 0.0;
  double minute = 0.0;
  double second = 0.0;  // with its fraction
  double day = 0.0;     // day of the month, added unchanged
  double month = 0.0;   // 1 = January .. 12 = December
  double year = 0.0;    // negative years are fine: every rounding is floor
};

// Returns the Julian Day of `date`: the Gregorian calendar from 15 October
// 1582 on, the Julian calendar before, decided by one numeric threshold.
// Pure IEEE-754 double arithmetic, one rounding per operation, in a fixed
// order, so every build gives the same bits. Never fails, never allocates.
double ComputeJulianDay(const CalendarDate& date) noexcept;

// ComputeJulianDay without the rounding instruction that it uses where the
// processor has one (SSE4.1), for the tests that hold the two to the same
// bits. Never fails.
double ComputeJulianDayWithoutRoundInstruction(const CalendarDate& date) noexcept;

}  // namespace velorin
