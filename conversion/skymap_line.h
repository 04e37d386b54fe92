#pragma once

// The test of the usual Skymap line (internal to the check of a source, see
// skymap_check.h), in the lanes of lanes.h.
//
// Almost every line of a real file has its date as "YYYY MM DD.D" and q and
// e as "D.DDDDDD". Those lines are recognised with a few vector (or word)
// operations, inline, so that the conversion's loop does it without a call;
// every other line is judged field by field. Whatever this test accepts, the
// fields accept too.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "lanes.h"
#include "skymap_columns.h"

namespace velorin::skymap_line {

// Columns of a Skymap line (from 0).
constexpr std::size_t kYearColumn = kYearColumns.first;
constexpr std::size_t kMonthColumn = kMonthColumns.first;
constexpr std::size_t kDayColumn = kDayColumns.first;
constexpr std::size_t kDayPointColumn = kDayFractionColumns.first;
constexpr std::size_t kPerihelionDistanceColumn = kPerihelionDistanceColumns.first;
constexpr std::size_t kEccentricityColumn = kEccentricityColumns.first;
constexpr std::size_t kNumberFieldWidth = kPerihelionDistanceColumns.count;
static_assert(kEccentricityColumns.count == kNumberFieldWidth && kNumberFieldWidth == lanes::kLaneCount,
              "q and e take one word each");
// A line this long holds every column that a Skymap line is judged by.
constexpr std::size_t kJudgedColumnsEnd = kEccentricityColumns.end();

// Two characters as a number whose high byte is the first: for two digits,
// "01" to "12" (or "31") is then one range.
inline unsigned CharacterPair(const char* p) noexcept {
  return static_cast<unsigned>(static_cast<unsigned char>(p[0])) << 8 | static_cast<unsigned char>(p[1]);
}

// Month and day of the usual line, whose four characters are digits.
inline bool IsPlausibleMonthAndDay(const char* p) noexcept {
  return CharacterPair(p + kMonthColumn) - 0x3031u <= 0x3132u - 0x3031u &&  // "01" to "12"
         CharacterPair(p + kDayColumn) - 0x3031u <= 0x3331u - 0x3031u;      // "01" to "31"
}

// --- With 64-bit words, on any machine ---------------------------------------

// "D.DDDDDD".
inline bool IsUsualNumber(lanes::Lanes field) noexcept {
  constexpr lanes::Lanes kPoint = 0x0000000000008000u;
  return ((lanes::DigitLanes(field) & ~kPoint) | (lanes::LanesHolding(field, '.') & kPoint)) == lanes::kHighBits;
}

inline bool IsUsualSkymapLineByWords(std::string_view line) noexcept {
  // Digits in columns 47-50, 52-53, 55-56 and 58, the point in 57.
  constexpr lanes::Lanes kYearMonthDigits = 0x0080800080808080u;  // 47-50, 52-53
  constexpr lanes::Lanes kDayDigits = 0x8000808000000000u;        // 55-56, 58
  constexpr lanes::Lanes kDayPoint = 0x0080000000000000u;         // 57
  if (line.size() < kJudgedColumnsEnd) return false;
  const char* p = line.data();
  const lanes::Lanes yearMonth = lanes::LoadLanes(p + kYearColumn);  // columns 47-54
  const lanes::Lanes day = lanes::LoadLanes(p + kYearColumn + 4);    // columns 51-58
  return (lanes::DigitLanes(yearMonth) & kYearMonthDigits) == kYearMonthDigits &&
         (lanes::DigitLanes(day) & kDayDigits) == kDayDigits && (lanes::LanesHolding(day, '.') & kDayPoint) != 0 &&
         IsUsualNumber(lanes::LoadLanes(p + kPerihelionDistanceColumn)) &&
         IsUsualNumber(lanes::LoadLanes(p + kEccentricityColumn)) && IsPlausibleMonthAndDay(p);
}

#if defined(__SSE2__)

// --- With SSE2 (every x86-64 processor) --------------------------------------

// Columns 47-62: digits at 47-50, 52-53, 55-56 and 58, the point at 57.
constexpr lanes::LanePattern kDatePattern = {
    {'0', '0', '0', '0', 0, '0', '0', 0, '0', '0', '.', '0', 0, 0, 0, 0},
    {9, 9, 9, 9, 255, 9, 9, 255, 9, 9, 0, 9, 255, 255, 255, 255}};
// q (64-71), then e (79-86): "D.DDDDDD" each.
constexpr lanes::LanePattern kNumbersPattern = {
    {'0', '.', '0', '0', '0', '0', '0', '0', '0', '.', '0', '0', '0', '0', '0', '0'},
    {9, 0, 9, 9, 9, 9, 9, 9, 9, 0, 9, 9, 9, 9, 9, 9}};

inline bool IsUsualSkymapLineByVectors(std::string_view line) noexcept {
  if (line.size() < kJudgedColumnsEnd) return false;
  const char* p = line.data();
  const __m128i date = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + kYearColumn));
  const __m128i numbers =
      _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p + kPerihelionDistanceColumn)),
                         _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p + kEccentricityColumn)));
  const __m128i misfits = _mm_or_si128(lanes::PatternMisfits(date, kDatePattern),
                                       lanes::PatternMisfits(numbers, kNumbersPattern));
  return _mm_movemask_epi8(_mm_cmpeq_epi8(misfits, _mm_setzero_si128())) == 0xFFFF && IsPlausibleMonthAndDay(p);
}

#endif

// The usual line: with vectors where the processor has them, with 64-bit
// words elsewhere (the tests hold both to the definition).
inline bool IsUsualSkymapLine(std::string_view line) noexcept {
#if defined(__SSE2__)
  return IsUsualSkymapLineByVectors(line);
#else
  return IsUsualSkymapLineByWords(line);
#endif
}

}  // namespace velorin::skymap_line
