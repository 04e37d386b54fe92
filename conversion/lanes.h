#pragma once

// Several characters of a line at a time, one per byte ("lane") of a 64-bit
// word or of a vector: the one vocabulary of the fast paths of the
// conversion library (internal to it), behind ColumnText, ColumnNumber, the
// number columns and the test of the usual Skymap line.
//
// Every number column of the element file is at most eight characters wide
// and holds its number right-aligned: blanks, an optional sign, digits with
// at most one point, the last digit in the field's last column. Such a field
// is loaded into one word, its last character in the highest lane, and taken
// apart with a few word operations instead of a loop over its characters. A
// field of any other shape (an exponent, text after the number, whitespace
// other than blanks) is left to the general number reader.

#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// These functions run for every field of every line and a call would cost a
// good part of them, so they are inlined whatever the compiler estimates.
#if defined(__GNUC__)
#define VELORIN_ALWAYS_INLINE inline __attribute__((always_inline))
#else
#define VELORIN_ALWAYS_INLINE inline
#endif

namespace velorin {
namespace lanes {

using Lanes = std::uint64_t;
constexpr std::size_t kLaneCount = 8;

constexpr Lanes EveryLane(unsigned char byte) noexcept { return 0x0101010101010101u * byte; }
constexpr Lanes kHighBits = EveryLane(0x80);
constexpr Lanes kBlanks = EveryLane(' ');

// All bits of the lanes below lane `count` (0 to 8).
constexpr Lanes LowLanes(std::size_t count) noexcept {
  return count >= kLaneCount ? ~Lanes{0} : (Lanes{1} << (8 * count)) - 1;
}

// The high bit of every lane that holds `byte`. The addition stays within
// each lane (no carry reaches the next one), so the result is exact.
constexpr Lanes LanesHolding(Lanes x, unsigned char byte) noexcept {
  const Lanes y = x ^ EveryLane(byte);  // zero where `byte` is
  return ~(((y & EveryLane(0x7F)) + EveryLane(0x7F)) | y) & kHighBits;
}

constexpr Lanes BlankLanes(Lanes x) noexcept { return LanesHolding(x, ' '); }

// The high bit of every lane that holds an ASCII digit. Adding to the low
// seven bits of each lane never carries into the next one.
constexpr Lanes DigitLanes(Lanes x) noexcept {
  const Lanes low = x & ~kHighBits;
  const Lanes atLeastZero = low + EveryLane(0x80 - '0');
  const Lanes pastNine = low + EveryLane(0x80 - '9' - 1);
  return atLeastZero & ~pastNine & ~x & kHighBits;
}

// True when every lane lies within [low, high] (high below 0x80). A lane
// out of range sets its high bit in one of the differences; only then can
// a borrow reach the next lane, and the answer is false anyway.
constexpr bool AllLanesWithin(Lanes x, unsigned char low, unsigned char high) noexcept {
  return (((x - EveryLane(low)) | (EveryLane(high) - x) | x) & kHighBits) == 0;
}

// All bits up to and including the highest set bit of `x`; 0 when x is 0.
VELORIN_ALWAYS_INLINE Lanes BitsUpToHighest(Lanes x) noexcept {
#if defined(__GNUC__)
  return x == 0 ? 0 : ~Lanes{0} >> __builtin_clzll(x);
#else
  for (unsigned shift = 1; shift < 64; shift *= 2) x |= x >> shift;
  return x;
#endif
}

// Number of lanes above the highest lane whose high bit is set; `highBits`
// is not zero.
VELORIN_ALWAYS_INLINE std::uint32_t LanesAboveHighest(Lanes highBits) noexcept {
#if defined(__GNUC__)
  return static_cast<std::uint32_t>(__builtin_clzll(highBits)) / 8;
#else
  std::uint32_t lanes = 0;
  while ((highBits & (Lanes{0x80} << 56)) == 0) {
    highBits <<= 8;
    ++lanes;
  }
  return lanes;
#endif
}

// Eight bytes, the first in the lowest lane whatever the machine's byte
// order.
VELORIN_ALWAYS_INLINE Lanes LoadLanes(const char* bytes) noexcept {
  Lanes lanes = 0;
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
  std::memcpy(&lanes, bytes, sizeof lanes);  // that order is the machine's: one load
#else
  for (std::size_t i = 0; i < kLaneCount; ++i) lanes |= Lanes{static_cast<unsigned char>(bytes[i])} << (8 * i);
#endif
  return lanes;
}

// The `width` (1 to 8) characters that end at `fieldEnd`, right-aligned,
// with blanks in the lanes below them. The eight bytes before `fieldEnd`
// must be readable; those before the field are replaced.
VELORIN_ALWAYS_INLINE Lanes RightAlignedLanes(const char* fieldEnd, std::size_t width) noexcept {
  const Lanes below = LowLanes(kLaneCount - width);
  return (LoadLanes(fieldEnd - kLaneCount) & ~below) | (kBlanks & below);
}

// The value of eight decimal digits, one per lane (0 to 9), the most
// significant in the lowest lane: pairs, then groups of four, then all eight
// are combined with one multiplication each.
VELORIN_ALWAYS_INLINE std::uint32_t EightDigitValue(Lanes digits) noexcept {
  digits = (digits * (10 * 256 + 1)) >> 8;
  digits = ((digits & 0x00FF00FF00FF00FFu) * (100 * 65536 + 1)) >> 16;
  return static_cast<std::uint32_t>(((digits & 0x0000FFFF0000FFFFu) * (10000 * (Lanes{1} << 32) + 1)) >> 32);
}

// Exact powers of ten up to 10^7: with a mantissa below 10^8 both are exact
// doubles, so one division rounds correctly.
constexpr double kPowersOfTen[kLaneCount] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7};

// Reads a field as RightAlignedLanes gives it when it is blank or holds
// blanks, an optional sign and then digits, at least one, with at most one
// point, up to its last lane: `value` is then the correctly rounded double
// of the number ("-0" gives -0.0). False for any other shape.
VELORIN_ALWAYS_INLINE bool ReadRightAlignedNumber(Lanes field, double& value) noexcept {
  value = 0.0;
  if (field == kBlanks) return true;
  // Between ' ' (0x20) and '9' (0x39) the digits are the characters with
  // bit 4 set, and the low four bits are a digit's value, 0 for a blank,
  // 0xB for '+', 0xD for '-' and 0xE for '.'.
  if (!AllLanesWithin(field, ' ', '9')) return false;
  const Lanes digitLanes = (field << 3) & kHighBits;
  const Lanes nibbles = field & EveryLane(0x0F);
  // A nibble is at most 0xF, so adding 0x7F sets the high bit of each lane
  // except those whose nibble was 0xE.
  const Lanes points = ~((nibbles ^ EveryLane(0x0E)) + EveryLane(0x7F)) & kHighBits;
  // The lanes up to the highest one that holds neither a digit nor a point
  // come before the number: blanks, the last of them perhaps a sign.
  const Lanes prefix = BitsUpToHighest(~digitLanes & ~points & kHighBits);
  const bool digitsOnlyAfterPrefix = (digitLanes & prefix) == 0 && (digitLanes & ~prefix) != 0;
  if (!digitsOnlyAfterPrefix || (points & (points - 1)) != 0) return false;  // or two points
  // Without digits in it, a prefix lane has nibble 0 only for a blank.
  const Lanes notBlank = nibbles & prefix;
  bool negative = false;
  if (notBlank != 0) {
    // Only the last lane of the prefix may differ from a blank, by a sign.
    const Lanes lastPrefixLane = (prefix >> 8) + 1;  // its lowest bit
    negative = notBlank == ('-' & 0x0F) * lastPrefixLane;
    if (!negative && notBlank != ('+' & 0x0F) * lastPrefixLane) return false;
  }

  Lanes digits = nibbles & ~prefix;
  std::uint32_t fractionDigits = 0;
  if (points != 0) {
    // The digits before the point move up one lane, over it.
    const Lanes beforePoint = (points >> 7) - 1;
    digits = ((digits & beforePoint) << 8) | (digits & (~beforePoint << 8));
    fractionDigits = LanesAboveHighest(points);
  }
  const double magnitude = static_cast<double>(EightDigitValue(digits)) / kPowersOfTen[fractionDigits];
  value = negative ? -magnitude : magnitude;
  return true;
}

#if defined(__SSE2__)

// --- Sixteen lanes of a vector, with SSE2 (every x86-64 processor) ----------

// What each lane of a vector may hold: a byte from `base` to base + range
// (a digit: '0' and 9; the point: '.' and 0; anything: 0 and 255).
struct LanePattern {
  alignas(16) unsigned char base[16];
  alignas(16) unsigned char range[16];
};

// Zero in every lane of `bytes` that fits `pattern`: its distance above the
// lane's base, less the lane's range, saturating at zero.
inline __m128i PatternMisfits(__m128i bytes, const LanePattern& pattern) noexcept {
  const __m128i base = _mm_load_si128(reinterpret_cast<const __m128i*>(pattern.base));
  const __m128i range = _mm_load_si128(reinterpret_cast<const __m128i*>(pattern.range));
  return _mm_subs_epu8(_mm_sub_epi8(bytes, base), range);
}

#endif

}  // namespace lanes
}  // namespace velorin
