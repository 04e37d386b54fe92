/*
 * Compiles the inlined computation for the build's own target and, on x86 GNU builds, again for
 * SSE4.1, choosing between them at run time.
 */
#include "julian_day.h"

#include "julian_day.inc"

namespace velorin {

namespace julian_day {

#if VELORIN_HAVE_ROUND_INSTRUCTION
bool ProcessorHasRoundInstruction() noexcept {
  // Static, so the processor is queried once, not for every date.
  static const bool hasSse41 = __builtin_cpu_supports("sse4.1") != 0;
  return hasSse41;
}
#endif

}  // namespace julian_day

namespace {

#if VELORIN_HAVE_ROUND_INSTRUCTION
// Call only after the processor check: SSE4.1 instructions fault where unsupported.
__attribute__((target("sse4.1"))) double JulianDayWithRoundInstruction(const CalendarDate& date) noexcept {
  return julian_day::JulianDayOf(date);
}
#endif

}  // namespace

double ComputeJulianDay(const CalendarDate& date) noexcept {
#if VELORIN_HAVE_ROUND_INSTRUCTION
  if (julian_day::ProcessorHasRoundInstruction()) return JulianDayWithRoundInstruction(date);
#endif
  return julian_day::JulianDayOf(date);
}

double ComputeJulianDayWithoutRoundInstruction(const CalendarDate& date) noexcept {
  return julian_day::JulianDayOf(date);
}

}  // namespace velorin
