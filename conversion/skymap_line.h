#pragma once

// The columns of a Skymap line, and the test of the usual line (internal to
// the check of a source, see skymap_check.h).
//
// Almost every line of a real file has its date as "YYYY MM DD.D" and q and
// e as "D.DDDDDD". Those lines are recognised with a few vector (or word)
// operations, inline, so that the conversion's loop does it without a call;
// every other line is judged field by field. Whatever this test accepts, the
// fields accept too.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace velorin::skymap_line {

// Columns of a Skymap line (from 0).
constexpr std::size_t kYearColumn = 47;
constexpr std::size_t kMonthColumn = 52;
constexpr std::size_t kDayColumn = 55;
constexpr std::size_t kDayPointColumn = 57;
constexpr std::size_t kPerihelionDistanceColumn = 64;
constexpr std::size_t kEccentricityColumn = 79;
constexpr std::size_t kNumberFieldWidth = 8;
// A line this long holds every column that a Skymap line is judged by.
constexpr std::size_t kJudgedColumnsEnd = kEccentricityColumn + kNumberFieldWidth;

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

constexpr std::uint64_t kOnes = 0x0101010101010101u;
constexpr std::uint64_t kHighBits = 0x8080808080808080u;

// Bytes p[0] to p[7], p[0] in the lowest byte, on any machine.
inline std::uint64_t LoadWord(const char* p) noexcept {
  std::uint64_t word = 0;
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
  std::memcpy(&word, p, sizeof word);  // one load
#else
  for (std::size_t i = 0; i < 8; ++i) word |= std::uint64_t{static_cast<unsigned char>(p[i])} << (8 * i);
#endif
  return word;
}

// The high bit of every byte of `word` that is an ASCII digit. Adding to the
// low seven bits of each byte never carries into the next one.
inline std::uint64_t DigitBytes(std::uint64_t word) noexcept {
  const std::uint64_t low = word & ~kHighBits;
  const std::uint64_t atLeastZero = low + kOnes * (0x80 - '0');
  const std::uint64_t pastNine = low + kOnes * (0x80 - '9' - 1);
  return atLeastZero & ~pastNine & ~word & kHighBits;
}

// The high bit of every byte of `word` that is a full stop.
inline std::uint64_t PointBytes(std::uint64_t word) noexcept {
  const std::uint64_t difference = word ^ (kOnes * static_cast<unsigned char>('.'));
  const std::uint64_t nonZero = (((difference & ~kHighBits) + ~kHighBits) | difference) & kHighBits;
  return ~nonZero & kHighBits;
}

// "D.DDDDDD".
inline bool IsUsualNumber(std::uint64_t word) noexcept {
  constexpr std::uint64_t kPoint = 0x0000000000008000u;
  return ((DigitBytes(word) & ~kPoint) | (PointBytes(word) & kPoint)) == kHighBits;
}

inline bool IsUsualSkymapLineByWords(std::string_view line) noexcept {
  // Digits in columns 47-50, 52-53, 55-56 and 58, the point in 57.
  constexpr std::uint64_t kYearMonthDigits = 0x0080800080808080u;  // 47-50, 52-53
  constexpr std::uint64_t kDayDigits = 0x8000808000000000u;        // 55-56, 58
  constexpr std::uint64_t kDayPoint = 0x0080000000000000u;         // 57
  if (line.size() < kJudgedColumnsEnd) return false;
  const char* p = line.data();
  const std::uint64_t yearMonth = LoadWord(p + kYearColumn);  // columns 47-54
  const std::uint64_t day = LoadWord(p + kYearColumn + 4);    // columns 51-58
  return (DigitBytes(yearMonth) & kYearMonthDigits) == kYearMonthDigits &&
         (DigitBytes(day) & kDayDigits) == kDayDigits && (PointBytes(day) & kDayPoint) != 0 &&
         IsUsualNumber(LoadWord(p + kPerihelionDistanceColumn)) &&
         IsUsualNumber(LoadWord(p + kEccentricityColumn)) && IsPlausibleMonthAndDay(p);
}

#if defined(__SSE2__)

// --- With SSE2 (every x86-64 processor) --------------------------------------

// The lanes of a pattern: a digit (0 to 9 above '0'), the point (0 above
// '.') or anything (up to 255 above 0).
struct LanePattern {
  alignas(16) unsigned char base[16];
  alignas(16) unsigned char range[16];
};

// Columns 47-62: digits at 47-50, 52-53, 55-56 and 58, the point at 57.
constexpr LanePattern kDatePattern = {
    {'0', '0', '0', '0', 0, '0', '0', 0, '0', '0', '.', '0', 0, 0, 0, 0},
    {9, 9, 9, 9, 255, 9, 9, 255, 9, 9, 0, 9, 255, 255, 255, 255}};
// q (64-71), then e (79-86): "D.DDDDDD" each.
constexpr LanePattern kNumbersPattern = {
    {'0', '.', '0', '0', '0', '0', '0', '0', '0', '.', '0', '0', '0', '0', '0', '0'},
    {9, 0, 9, 9, 9, 9, 9, 9, 9, 0, 9, 9, 9, 9, 9, 9}};

// Zero in every lane of `bytes` that fits `pattern`: its distance above the
// lane's base, less the lane's range, saturating at zero.
inline __m128i PatternMisfits(__m128i bytes, const LanePattern& pattern) noexcept {
  const __m128i base = _mm_load_si128(reinterpret_cast<const __m128i*>(pattern.base));
  const __m128i range = _mm_load_si128(reinterpret_cast<const __m128i*>(pattern.range));
  return _mm_subs_epu8(_mm_sub_epi8(bytes, base), range);
}

inline bool IsUsualSkymapLineByVectors(std::string_view line) noexcept {
  if (line.size() < kJudgedColumnsEnd) return false;
  const char* p = line.data();
  const __m128i date = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + kYearColumn));
  const __m128i numbers =
      _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p + kPerihelionDistanceColumn)),
                         _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p + kEccentricityColumn)));
  const __m128i misfits = _mm_or_si128(PatternMisfits(date, kDatePattern), PatternMisfits(numbers, kNumbersPattern));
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
