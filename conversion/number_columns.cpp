#include "number_columns.h"

#include <cstdint>
#include <cstring>
#include <utility>

#include "columns.h"
#include "lanes.h"

#if defined(VELORIN_HAVE_SSE2)
#include <immintrin.h>
#endif

namespace velorin {

namespace {

constexpr std::size_t NumberColumnsEnd() noexcept {
  std::size_t end = 0;
  for (const SourceColumns& field : kNumberColumns) end = field.end() > end ? field.end() : end;
  return end;
}
static_assert(NumberColumnsEnd() == kNumberColumnsEnd, "the last column ends where the header says");

// ---------------------------------------------------------------------------
// One field at a time, in a 64-bit word.

// ColumnNumber's word reader for one number column of a line that holds
// them all, with the column's place known when the program is built: its
// word is loaded and trimmed to the field in two or three instructions.
template <std::size_t Index>
VELORIN_ALWAYS_INLINE bool ReadRightAlignedColumn(const char* text, double& value) noexcept {
  constexpr SourceColumns field = kNumberColumns[Index];
  static_assert(field.count <= lanes::kLaneCount, "the field fits in one word");
  static_assert(field.first + field.count >= lanes::kLaneCount, "eight bytes end with the field");
  return lanes::ReadRightAlignedNumber(lanes::RightAlignedLanes(text + field.first + field.count, field.count),
                                         value);
}

// The words and vectors read q from its usual eight columns: a line whose
// q begins in column 63 is left to the plain reading.
bool HoldsUsualColumns(std::string_view line) noexcept {
  static_assert(kNumberColumnsEnd > kWidePerihelionDistanceColumns.first, "column 63 is there to look at");
  return line.size() >= kNumberColumnsEnd &&
         PerihelionDistanceColumnsOf(line).first == kNumberColumns[kPerihelionDistance].first;
}

template <std::size_t... Index>
bool ReadRightAlignedColumnsByWords(std::string_view line, NumberColumnValues& numbers,
                                    std::index_sequence<Index...>) noexcept {
  return HoldsUsualColumns(line) && (ReadRightAlignedColumn<Index>(line.data(), numbers[Index]) && ...);
}

}  // namespace

SourceColumns NumberColumnsOf(std::string_view line, std::size_t column) noexcept {
  return column == kPerihelionDistance ? PerihelionDistanceColumnsOf(line) : kNumberColumns[column];
}

void ReadNumberColumnsByFields(std::string_view line, NumberColumnValues& numbers) noexcept {
  for (std::size_t i = 0; i < kNumberColumnCount; ++i) {
    const SourceColumns field = NumberColumnsOf(line, i);
    numbers[i] = ColumnNumber(line, field.first, field.count);
  }
}

bool ReadRightAlignedColumnsByWords(std::string_view line, NumberColumnValues& numbers) noexcept {
  return ReadRightAlignedColumnsByWords(line, numbers, std::make_index_sequence<kNumberColumnCount>());
}

#if defined(VELORIN_HAVE_SSE2)

// ---------------------------------------------------------------------------
// Several fields at a time, with SSE2 or AVX2.

namespace {

using lanes::kLaneCount;
using lanes::Lanes;
using FieldLayout = NumberFieldLayout;

// The field of each slot. The three whole-number fields (year, month, day)
// come first, the day twice, so that their vector holds no other field (or,
// with two fields to a vector, the day alone): its values need no division.
// Every other slot comes in the fields' order.
constexpr std::size_t kSlotFields[kFieldSlots] = {kYear, kMonth, kDay, kDay, kDayFraction, kPerihelionDistance,
                                                  kEccentricity, kCol88, kCol97, kCol106, kCol115, kCol121};
constexpr std::size_t FieldOfSlot(std::size_t slot) noexcept { return kSlotFields[slot]; }

// Each vector stores its values from the field of its first slot on: within
// a vector the fields follow each other, a repeated one last, and every field
// lies in exactly one vector.
constexpr bool SlotsFillVectorsInOrder(std::size_t slotsPerVector) noexcept {
  std::size_t vectorsOfField[kNumberColumnCount] = {};
  for (std::size_t first = 0; first < kFieldSlots; first += slotsPerVector) {
    bool repeating = false;
    ++vectorsOfField[kSlotFields[first]];
    for (std::size_t slot = first + 1; slot < first + slotsPerVector; ++slot) {
      if (kSlotFields[slot] == kSlotFields[slot - 1]) {
        repeating = true;
      } else if (kSlotFields[slot] == kSlotFields[slot - 1] + 1 && !repeating) {
        ++vectorsOfField[kSlotFields[slot]];
      } else {
        return false;
      }
    }
  }
  for (const std::size_t vectors : vectorsOfField) {
    if (vectors != 1) return false;
  }
  return true;
}
static_assert(SlotsFillVectorsInOrder(2) && SlotsFillVectorsInOrder(4), "every field is read once, in order");

// How many different fields the `count` slots from `slot` on hold.
constexpr std::size_t FieldsInSlots(std::size_t slot, std::size_t count) noexcept {
  return kSlotFields[slot + count - 1] - kSlotFields[slot] + 1;
}

constexpr bool FieldsFitTheirLanes() noexcept {
  for (const SourceColumns& field : kNumberColumns) {
    if (field.count == 0 || field.count > kLaneCount || field.first + field.count < kLaneCount) return false;
  }
  return true;
}
static_assert(FieldsFitTheirLanes(), "each field holds at most eight characters, and eight end with it");
static_assert(kFieldSlots >= kNumberColumnCount && kFieldSlots % 4 == 0, "whole vectors of either size");

// Where the eight characters that end with the field of a slot begin.
constexpr std::size_t WindowStart(std::size_t slot) noexcept {
  return kNumberColumns[FieldOfSlot(slot)].first + kNumberColumns[FieldOfSlot(slot)].count - kLaneCount;
}

// Lane masks of the field of each slot, loaded from memory rather than
// built in registers each time.
struct FieldSlotMasks {
  alignas(32) Lanes field[kFieldSlots] = {};    // the field's lanes
  alignas(32) Lanes notLast[kFieldSlots] = {};  // all of them but the last
  alignas(32) Lanes ones[kFieldSlots] = {};     // 1 in each of the field's lanes
  constexpr FieldSlotMasks() {
    for (std::size_t slot = 0; slot < kFieldSlots; ++slot) {
      field[slot] = ~lanes::LowLanes(kLaneCount - kNumberColumns[FieldOfSlot(slot)].count);
      notLast[slot] = field[slot] & lanes::LowLanes(kLaneCount - 1);
      ones[slot] = field[slot] & lanes::EveryLane(1);
    }
  }
};
constexpr FieldSlotMasks kFieldSlotMasks;

// The repeated vectors of NumberFieldLayout.
enum RepeatedVector : std::size_t {
  kBelowDigits,     // '0' - 1 in every byte
  kAboveDigits,     // '9' + 1
  kPoints,          // '.'
  kMinuses,         // '-'
  kPluses,          // '+'
  kBlanks,          // ' '
  kDigitZeros,      // '0'
  kLowBytes,        // 0x00FF in every 16-bit word
  kTens,            // 10 in every 16-bit word
  kHundredAndOnes,  // 100 and 1 in every pair of 16-bit words
  kTenThousands,    // 10000 in every 32-bit word
  kRepeatedVectors
};
static_assert(kRepeatedVectors == kRepeatedVectorCount, "the layout holds every repeated vector");

// The bytes of the repeated vectors, worked out when the program is built
// and copied into each layout (a reader is made for every record that
// BuildCometRecord builds).
struct RepeatedVectorBytes {
  std::uint8_t rows[kRepeatedVectors][32] = {};
  constexpr RepeatedVectorBytes() {
    Repeat(kBelowDigits, '0' - 1, 1);
    Repeat(kAboveDigits, '9' + 1, 1);
    Repeat(kPoints, '.', 1);
    Repeat(kMinuses, '-', 1);
    Repeat(kPluses, '+', 1);
    Repeat(kBlanks, ' ', 1);
    Repeat(kDigitZeros, '0', 1);
    Repeat(kLowBytes, 0x00FF, 2);
    Repeat(kTens, 10, 2);
    Repeat(kHundredAndOnes, 0x00010064, 4);
    Repeat(kTenThousands, 10000, 4);
  }
  // Fills the row of `vector` with `value`, `size` bytes long, little-endian (x86).
  constexpr void Repeat(RepeatedVector vector, std::uint32_t value, std::size_t size) {
    for (std::size_t i = 0; i < 32; ++i) rows[vector][i] = static_cast<std::uint8_t>(value >> (8 * (i % size)));
  }
};
constexpr RepeatedVectorBytes kRepeatedVectorBytes;
static_assert(sizeof kRepeatedVectorBytes.rows == sizeof NumberFieldLayout::repeated, "one row for each");

void FillRepeatedVectors(FieldLayout& layout) noexcept {
  std::memcpy(layout.repeated, kRepeatedVectorBytes.rows, sizeof layout.repeated);
}

// Two fields to a vector: every x86-64 processor.
namespace sse2 {

using Vec = __m128i;
using VecD = __m128d;
constexpr std::size_t kFieldsPerVector = 2;

VELORIN_ALWAYS_INLINE Vec Zero() noexcept { return _mm_setzero_si128(); }
VELORIN_ALWAYS_INLINE Vec Repeated(const FieldLayout& layout, RepeatedVector vector) noexcept {
  return _mm_load_si128(reinterpret_cast<const __m128i*>(layout.repeated[vector]));
}
VELORIN_ALWAYS_INLINE Vec And(Vec a, Vec b) noexcept { return _mm_and_si128(a, b); }
VELORIN_ALWAYS_INLINE Vec Or(Vec a, Vec b) noexcept { return _mm_or_si128(a, b); }
VELORIN_ALWAYS_INLINE Vec AndNot(Vec notThis, Vec b) noexcept { return _mm_andnot_si128(notThis, b); }
VELORIN_ALWAYS_INLINE Vec CmpEq8(Vec a, Vec b) noexcept { return _mm_cmpeq_epi8(a, b); }
VELORIN_ALWAYS_INLINE Vec CmpGt8(Vec a, Vec b) noexcept { return _mm_cmpgt_epi8(a, b); }
VELORIN_ALWAYS_INLINE Vec CmpLt8(Vec a, Vec b) noexcept { return _mm_cmplt_epi8(a, b); }
VELORIN_ALWAYS_INLINE Vec Sub8(Vec a, Vec b) noexcept { return _mm_sub_epi8(a, b); }
VELORIN_ALWAYS_INLINE Vec Add16(Vec a, Vec b) noexcept { return _mm_add_epi16(a, b); }
VELORIN_ALWAYS_INLINE Vec MulLo16(Vec a, Vec b) noexcept { return _mm_mullo_epi16(a, b); }
VELORIN_ALWAYS_INLINE Vec MulAdd16(Vec a, Vec b) noexcept { return _mm_madd_epi16(a, b); }
VELORIN_ALWAYS_INLINE Vec MulLowHalves32(Vec a, Vec b) noexcept { return _mm_mul_epu32(a, b); }
VELORIN_ALWAYS_INLINE Vec Add64(Vec a, Vec b) noexcept { return _mm_add_epi64(a, b); }
VELORIN_ALWAYS_INLINE Vec SumOfBytes64(Vec a) noexcept { return _mm_sad_epu8(a, _mm_setzero_si128()); }
template <int N>
VELORIN_ALWAYS_INLINE Vec ShiftRight16(Vec a) noexcept { return _mm_srli_epi16(a, N); }
template <int N>
VELORIN_ALWAYS_INLINE Vec ShiftRight64(Vec a) noexcept { return _mm_srli_epi64(a, N); }
template <int N>
VELORIN_ALWAYS_INLINE Vec ShiftLeft64(Vec a) noexcept { return _mm_slli_epi64(a, N); }
VELORIN_ALWAYS_INLINE std::uint32_t MoveMask8(Vec a) noexcept { return static_cast<std::uint32_t>(_mm_movemask_epi8(a)); }
VELORIN_ALWAYS_INLINE Vec LoadLanes(const Lanes* lanes, std::size_t slot) noexcept {
  return _mm_load_si128(reinterpret_cast<const __m128i*>(lanes + slot));
}
VELORIN_ALWAYS_INLINE Vec LoadFieldWindows(const char* line, std::size_t slot) noexcept {
  return _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(line + WindowStart(slot))),
                            _mm_loadl_epi64(reinterpret_cast<const __m128i*>(line + WindowStart(slot + 1))));
}
VELORIN_ALWAYS_INLINE VecD LoadDoubles(const double* values) noexcept { return _mm_load_pd(values); }
VELORIN_ALWAYS_INLINE VecD Divide(VecD a, VecD b) noexcept { return _mm_div_pd(a, b); }
VELORIN_ALWAYS_INLINE VecD XorBits(VecD a, Vec bits) noexcept { return _mm_xor_pd(a, _mm_castsi128_pd(bits)); }
// The values below 2^31 in the 64-bit halves, as doubles.
VELORIN_ALWAYS_INLINE VecD ToDoubles(Vec values) noexcept {
  return _mm_cvtepi32_pd(_mm_shuffle_epi32(values, _MM_SHUFFLE(3, 3, 2, 0)));
}
VELORIN_ALWAYS_INLINE void StoreValues(NumberColumnValues& numbers, std::size_t slot, VecD values) noexcept {
  if (FieldsInSlots(slot, kFieldsPerVector) == 2) {
    _mm_storeu_pd(numbers + FieldOfSlot(slot), values);
  } else {
    _mm_store_sd(numbers + FieldOfSlot(slot), values);
  }
}

#include "field_groups.inc"

}  // namespace sse2

// Four fields to a vector, on processors with AVX2 (chosen when the program
// runs). Everything in here is compiled for AVX2 and reached only through
// avx2::ReadFields.
#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2")
#endif
namespace avx2 {

using Vec = __m256i;
using VecD = __m256d;
constexpr std::size_t kFieldsPerVector = 4;

VELORIN_ALWAYS_INLINE Vec Zero() noexcept { return _mm256_setzero_si256(); }
VELORIN_ALWAYS_INLINE Vec Repeated(const FieldLayout& layout, RepeatedVector vector) noexcept {
  return _mm256_load_si256(reinterpret_cast<const __m256i*>(layout.repeated[vector]));
}
VELORIN_ALWAYS_INLINE Vec And(Vec a, Vec b) noexcept { return _mm256_and_si256(a, b); }
VELORIN_ALWAYS_INLINE Vec Or(Vec a, Vec b) noexcept { return _mm256_or_si256(a, b); }
VELORIN_ALWAYS_INLINE Vec AndNot(Vec notThis, Vec b) noexcept { return _mm256_andnot_si256(notThis, b); }
VELORIN_ALWAYS_INLINE Vec CmpEq8(Vec a, Vec b) noexcept { return _mm256_cmpeq_epi8(a, b); }
VELORIN_ALWAYS_INLINE Vec CmpGt8(Vec a, Vec b) noexcept { return _mm256_cmpgt_epi8(a, b); }
VELORIN_ALWAYS_INLINE Vec CmpLt8(Vec a, Vec b) noexcept { return _mm256_cmpgt_epi8(b, a); }
VELORIN_ALWAYS_INLINE Vec Sub8(Vec a, Vec b) noexcept { return _mm256_sub_epi8(a, b); }
VELORIN_ALWAYS_INLINE Vec Add16(Vec a, Vec b) noexcept { return _mm256_add_epi16(a, b); }
VELORIN_ALWAYS_INLINE Vec MulLo16(Vec a, Vec b) noexcept { return _mm256_mullo_epi16(a, b); }
VELORIN_ALWAYS_INLINE Vec MulAdd16(Vec a, Vec b) noexcept { return _mm256_madd_epi16(a, b); }
VELORIN_ALWAYS_INLINE Vec MulLowHalves32(Vec a, Vec b) noexcept { return _mm256_mul_epu32(a, b); }
VELORIN_ALWAYS_INLINE Vec Add64(Vec a, Vec b) noexcept { return _mm256_add_epi64(a, b); }
VELORIN_ALWAYS_INLINE Vec SumOfBytes64(Vec a) noexcept { return _mm256_sad_epu8(a, _mm256_setzero_si256()); }
template <int N>
VELORIN_ALWAYS_INLINE Vec ShiftRight16(Vec a) noexcept { return _mm256_srli_epi16(a, N); }
template <int N>
VELORIN_ALWAYS_INLINE Vec ShiftRight64(Vec a) noexcept { return _mm256_srli_epi64(a, N); }
template <int N>
VELORIN_ALWAYS_INLINE Vec ShiftLeft64(Vec a) noexcept { return _mm256_slli_epi64(a, N); }
VELORIN_ALWAYS_INLINE std::uint32_t MoveMask8(Vec a) noexcept {
  return static_cast<std::uint32_t>(_mm256_movemask_epi8(a));
}
VELORIN_ALWAYS_INLINE Vec LoadLanes(const Lanes* lanes, std::size_t slot) noexcept {
  return _mm256_load_si256(reinterpret_cast<const __m256i*>(lanes + slot));
}
VELORIN_ALWAYS_INLINE __m128i LoadTwoWindows(const char* line, std::size_t slot) noexcept {
  return _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(line + WindowStart(slot))),
                            _mm_loadl_epi64(reinterpret_cast<const __m128i*>(line + WindowStart(slot + 1))));
}
VELORIN_ALWAYS_INLINE Vec LoadFieldWindows(const char* line, std::size_t slot) noexcept {
  return _mm256_inserti128_si256(_mm256_castsi128_si256(LoadTwoWindows(line, slot)), LoadTwoWindows(line, slot + 2),
                                 1);
}
VELORIN_ALWAYS_INLINE VecD LoadDoubles(const double* values) noexcept { return _mm256_load_pd(values); }
VELORIN_ALWAYS_INLINE VecD Divide(VecD a, VecD b) noexcept { return _mm256_div_pd(a, b); }
VELORIN_ALWAYS_INLINE VecD XorBits(VecD a, Vec bits) noexcept { return _mm256_xor_pd(a, _mm256_castsi256_pd(bits)); }
// The values below 2^31 in the 64-bit quarters, as doubles.
VELORIN_ALWAYS_INLINE VecD ToDoubles(Vec values) noexcept {
  const __m256i lowHalves = _mm256_permutevar8x32_epi32(values, _mm256_setr_epi32(0, 2, 4, 6, 0, 2, 4, 6));
  return _mm256_cvtepi32_pd(_mm256_castsi256_si128(lowHalves));
}
VELORIN_ALWAYS_INLINE void StoreValues(NumberColumnValues& numbers, std::size_t slot, VecD values) noexcept {
  if (FieldsInSlots(slot, kFieldsPerVector) == 4) {
    _mm256_storeu_pd(numbers + FieldOfSlot(slot), values);
  } else {
    _mm_storeu_pd(numbers + FieldOfSlot(slot), _mm256_castpd256_pd128(values));
    _mm_store_sd(numbers + FieldOfSlot(slot) + 2, _mm256_extractf128_pd(values, 1));
  }
}

#include "field_groups.inc"

}  // namespace avx2
#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif

}  // namespace

bool NumberColumnReader::ProcessorHasAvx2() noexcept {
  static const bool hasAvx2 = __builtin_cpu_supports("avx2") != 0;
  return hasAvx2;
}

NumberColumnReader::NumberColumnReader() noexcept
    : NumberColumnReader(ProcessorHasAvx2() ? VectorInstructions::kAvx2 : VectorInstructions::kSse2) {}

NumberColumnReader::NumberColumnReader(VectorInstructions instructions) noexcept : m_instructions(instructions) {
  FillRepeatedVectors(m_layout);
}

void NumberColumnReader::LearnFieldLayout(const std::uint8_t (&pointLanes)[kFieldSlots]) noexcept {
  m_layout.usable = true;
  m_layout.slotsWithPoint = 0;
  for (std::size_t slot = 0; slot < kFieldSlots; ++slot) {
    // One bit per lane of the field.
    const std::uint32_t fieldPoints = pointLanes[slot];
    m_layout.pointLanes[slot] = pointLanes[slot];
    m_layout.beforePoint[slot] = 0;
    m_layout.divisors[slot] = 1.0;
    if (fieldPoints == 0) continue;
    const std::size_t pointLane = static_cast<std::size_t>(__builtin_ctz(fieldPoints));
    // Two points are not a number. A point in the last column ("12.") is
    // one, but so rare that such lines are left to ColumnNumber rather than
    // checked for a digit before it on every line.
    if ((fieldPoints & (fieldPoints - 1)) != 0 || pointLane == kLaneCount - 1) m_layout.usable = false;
    m_layout.beforePoint[slot] = lanes::LowLanes(pointLane);
    m_layout.divisors[slot] = lanes::kPowersOfTen[kLaneCount - 1 - pointLane];
    m_layout.slotsWithPoint |= 1u << slot;
  }
  m_layout.known = true;
}

bool NumberColumnReader::ReadRightAlignedColumnsByVectors(std::string_view line,
                                                          NumberColumnValues& numbers) noexcept {
  if (!HoldsUsualColumns(line)) return false;
  // The values are made with the field layout learnt so far; if this line's
  // points lie elsewhere, it is read again with its own.
  for (;;) {
    std::uint8_t pointLanes[kFieldSlots];
    const bool shaped = m_instructions == VectorInstructions::kAvx2
                            ? avx2::ReadFields(line.data(), m_layout, numbers, pointLanes)
                            : sse2::ReadFields(line.data(), m_layout, numbers, pointLanes);
    if (!shaped) return false;
    if (m_layout.known && std::memcmp(pointLanes, m_layout.pointLanes, kFieldSlots) == 0) return m_layout.usable;
    LearnFieldLayout(pointLanes);
    if (!m_layout.usable) return false;
  }
}

#else

NumberColumnReader::NumberColumnReader() noexcept = default;

#endif  // VELORIN_HAVE_SSE2

void NumberColumnReader::Read(std::string_view line, NumberColumnValues& numbers) noexcept {
#if defined(VELORIN_HAVE_SSE2)
  if (ReadRightAlignedColumnsByVectors(line, numbers)) return;
#else
  if (ReadRightAlignedColumnsByWords(line, numbers)) return;
#endif
  ReadNumberColumnsByFields(line, numbers);
}

}  // namespace velorin
