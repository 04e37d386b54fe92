#include "number_columns.h"

#include <cstdint>
#include <cstring>
#include <utility>

#include "columns.h"
#include "field_lanes.h"

#if defined(VELORIN_HAVE_SSE2)
#include <emmintrin.h>
#endif

namespace velorin {

namespace {

constexpr std::size_t NumberColumnsEnd() noexcept {
  std::size_t end = 0;
  for (const ColumnField& field : kNumberColumns) end = field.first + field.count > end ? field.first + field.count : end;
  return end;
}
static_assert(NumberColumnsEnd() == kNumberColumnsEnd, "the columns end where the header says");

// ---------------------------------------------------------------------------
// One field at a time, in a 64-bit word.

// ColumnNumber's word reader for one number column of a line that holds
// them all, with the column's place known when the program is built: its
// word is loaded and trimmed to the field in two or three instructions.
template <std::size_t Index>
VELORIN_ALWAYS_INLINE bool ReadRightAlignedColumn(const char* text, double& value) noexcept {
  constexpr ColumnField field = kNumberColumns[Index];
  static_assert(field.count <= lanes::kLaneCount, "the field fits in one word");
  static_assert(field.first + field.count >= lanes::kLaneCount, "eight bytes end with the field");
  return lanes::ReadRightAlignedNumber(lanes::RightAlignedLanes(text + field.first + field.count, field.count),
                                         value);
}

template <std::size_t... Index>
bool ReadRightAlignedColumnsByWords(std::string_view line, NumberColumnValues& numbers,
                                    std::index_sequence<Index...>) noexcept {
  return line.size() >= kNumberColumnsEnd && (ReadRightAlignedColumn<Index>(line.data(), numbers[Index]) && ...);
}

}  // namespace

bool ReadRightAlignedColumnsByWords(std::string_view line, NumberColumnValues& numbers) noexcept {
  return ReadRightAlignedColumnsByWords(line, numbers, std::make_index_sequence<kNumberColumnCount>());
}

#if defined(VELORIN_HAVE_SSE2)

// ---------------------------------------------------------------------------
// Two fields at a time, with SSE2.
//
// Each field is loaded as the eight characters that end with it, one per
// byte ("lane") of a 64-bit half of a vector, two fields to a vector. The
// characters are classified, the field's shape checked and its value made in
// those lanes, so that every step serves two fields; a column's neighbours
// are the lanes beside it.

namespace {

using lanes::kLaneCount;
using lanes::Lanes;

// The fields are taken two at a time; the last one, alone, twice.
constexpr std::size_t kFieldPairCount = (kNumberColumnCount + 1) / 2;
constexpr std::size_t FieldOfPairHalf(std::size_t pair, std::size_t half) noexcept {
  return 2 * pair + half < kNumberColumnCount ? 2 * pair + half : kNumberColumnCount - 1;
}

constexpr bool FieldsFitTheirLanes() noexcept {
  for (const ColumnField& field : kNumberColumns) {
    // Two characters at least: a point in the last column has the one
    // before it in the field too.
    if (field.count < 2 || field.count > kLaneCount || field.first + field.count < kLaneCount) return false;
  }
  return true;
}
static_assert(FieldsFitTheirLanes(), "each field holds two to eight characters, and eight end with it");

// Lane masks of each field pair, loaded from memory rather than built in
// registers each time.
struct FieldPairMasks {
  alignas(16) Lanes field[2 * kFieldPairCount] = {};        // the field's lanes
  alignas(16) Lanes notLast[2 * kFieldPairCount] = {};      // all of them but the last
  constexpr FieldPairMasks() {
    for (std::size_t i = 0; i < 2 * kFieldPairCount; ++i) {
      const ColumnField& column = kNumberColumns[FieldOfPairHalf(i / 2, i % 2)];
      field[i] = ~lanes::LowLanes(kLaneCount - column.count);
      notLast[i] = field[i] & lanes::LowLanes(kLaneCount - 1);
    }
  }
};
constexpr FieldPairMasks kFieldPairMasks;

VELORIN_ALWAYS_INLINE __m128i LoadMask(const Lanes* masks, std::size_t pair) noexcept {
  return _mm_load_si128(reinterpret_cast<const __m128i*>(masks + 2 * pair));
}

// The eight characters that end with each field of the pair.
template <std::size_t Pair>
VELORIN_ALWAYS_INLINE __m128i LoadFieldPair(const char* line) noexcept {
  constexpr ColumnField low = kNumberColumns[FieldOfPairHalf(Pair, 0)];
  constexpr ColumnField high = kNumberColumns[FieldOfPairHalf(Pair, 1)];
  return _mm_unpacklo_epi64(
      _mm_loadl_epi64(reinterpret_cast<const __m128i*>(line + low.first + low.count - kLaneCount)),
      _mm_loadl_epi64(reinterpret_cast<const __m128i*>(line + high.first + high.count - kLaneCount)));
}

// The values of eight digits per 64-bit half, the most significant in the
// lowest byte, as EightDigitValue combines them: pairs, groups of four,
// then all eight; the results are below 10^8.
VELORIN_ALWAYS_INLINE __m128i EightDigitValues(__m128i digits) noexcept {
  const __m128i pairs =
      _mm_add_epi16(_mm_mullo_epi16(_mm_and_si128(digits, _mm_set1_epi16(0x00FF)), _mm_set1_epi16(10)),
                    _mm_srli_epi16(digits, 8));
  const __m128i fours = _mm_madd_epi16(pairs, _mm_set1_epi32(0x00010064));  // 100 * first + second
  return _mm_add_epi64(_mm_mul_epu32(fours, _mm_set1_epi32(10000)), _mm_srli_epi64(fours, 32));
}

// Reads the pair's two fields into numbers[2 * Pair] and on. Lanes that
// break the fields' shape are added to `errors`; the lanes of its points, one
// bit each, go to `points`.
template <std::size_t Pair>
VELORIN_ALWAYS_INLINE void ReadFieldPair(const char* line, const std::uint64_t* beforePoints, const double* divisors,
                                         NumberColumnValues& numbers, __m128i& errors, std::uint32_t& points) noexcept {
  const __m128i text = LoadFieldPair<Pair>(line);
  const __m128i field = LoadMask(kFieldPairMasks.field, Pair);
  // Bytes from 0x80 on compare as negative, below '0'.
  const __m128i digit = _mm_and_si128(_mm_cmpgt_epi8(text, _mm_set1_epi8('0' - 1)),
                                      _mm_cmplt_epi8(text, _mm_set1_epi8('9' + 1)));
  const __m128i point = _mm_and_si128(_mm_cmpeq_epi8(text, _mm_set1_epi8('.')), field);
  const __m128i minus = _mm_and_si128(_mm_cmpeq_epi8(text, _mm_set1_epi8('-')), field);
  const __m128i sign = _mm_or_si128(minus, _mm_cmpeq_epi8(text, _mm_set1_epi8('+')));
  const __m128i number = _mm_or_si128(digit, point);
  const __m128i allowed = _mm_or_si128(_mm_or_si128(number, sign), _mm_cmpeq_epi8(text, _mm_set1_epi8(' ')));
  // A field is blanks, then perhaps a sign, then digits and points up to its
  // last column: the column after a digit or point (but the last) and after
  // a sign is a digit or point, and a point in the last column comes after
  // one. The lanes above a field's last are none of these.
  const __m128i numberAfter = _mm_srli_epi64(number, 8);
  const __m128i numberBefore = _mm_slli_epi64(number, 8);
  errors = _mm_or_si128(errors, _mm_andnot_si128(allowed, field));
  errors = _mm_or_si128(
      errors, _mm_andnot_si128(numberAfter, _mm_and_si128(number, LoadMask(kFieldPairMasks.notLast, Pair))));
  errors = _mm_or_si128(errors, _mm_andnot_si128(numberAfter, _mm_and_si128(sign, field)));
  errors = _mm_or_si128(errors, _mm_andnot_si128(numberBefore, _mm_andnot_si128(LoadMask(kFieldPairMasks.notLast, Pair), point)));
  points = static_cast<std::uint32_t>(_mm_movemask_epi8(point));

  // The digits' values; the digits before a point move up one lane, over it.
  __m128i digits = _mm_and_si128(_mm_sub_epi8(text, _mm_set1_epi8('0')), _mm_and_si128(digit, field));
  const __m128i beforePoint = _mm_load_si128(reinterpret_cast<const __m128i*>(beforePoints + 2 * Pair));
  digits = _mm_or_si128(_mm_slli_epi64(_mm_and_si128(digits, beforePoint), 8), _mm_andnot_si128(beforePoint, digits));
  // At most eight digits: exact mantissas and exact powers of ten, so one
  // division rounds correctly, as ColumnNumber's does.
  const __m128i mantissas = _mm_shuffle_epi32(EightDigitValues(digits), _MM_SHUFFLE(3, 3, 2, 0));
  __m128d values = _mm_div_pd(_mm_cvtepi32_pd(mantissas), _mm_load_pd(divisors + 2 * Pair));
  // A field's one minus sign, counted as 1, becomes the sign bit.
  const __m128i minusCount = _mm_sad_epu8(_mm_and_si128(minus, _mm_set1_epi8(1)), _mm_setzero_si128());
  values = _mm_xor_pd(values, _mm_castsi128_pd(_mm_slli_epi64(minusCount, 63)));
  if (FieldOfPairHalf(Pair, 1) != FieldOfPairHalf(Pair, 0)) {
    _mm_storeu_pd(numbers + 2 * Pair, values);
  } else {
    _mm_store_sd(numbers + 2 * Pair, values);
  }
}

template <std::size_t... Pair>
VELORIN_ALWAYS_INLINE __m128i ReadFieldPairs(const char* line, const std::uint64_t* beforePoints,
                                             const double* divisors, NumberColumnValues& numbers,
                                             std::uint32_t (&points)[kFieldPairCount],
                                             std::index_sequence<Pair...>) noexcept {
  __m128i errors = _mm_setzero_si128();
  (ReadFieldPair<Pair>(line, beforePoints, divisors, numbers, errors, points[Pair]), ...);
  return errors;
}

}  // namespace

void NumberColumnReader::LearnPointLayout(const std::uint32_t (&points)[kPointPairs]) noexcept {
  m_layout.usable = true;
  for (std::size_t pair = 0; pair < kFieldPairCount; ++pair) {
    m_layout.points[pair] = points[pair];
    for (std::size_t half = 0; half < 2; ++half) {
      const std::size_t lane = 2 * pair + half;
      // One bit per lane of the half.
      const std::uint32_t fieldPoints = (points[pair] >> (kLaneCount * half)) & 0xFFu;
      m_layout.beforePoint[lane] = 0;
      m_layout.divisors[lane] = 1.0;
      if (fieldPoints == 0) continue;
      if ((fieldPoints & (fieldPoints - 1)) != 0) m_layout.usable = false;  // two points: not a number
      const std::size_t pointLane = static_cast<std::size_t>(__builtin_ctz(fieldPoints));
      m_layout.beforePoint[lane] = lanes::LowLanes(pointLane);
      m_layout.divisors[lane] = lanes::kPowersOfTen[kLaneCount - 1 - pointLane];
    }
  }
  m_layout.known = true;
}

bool NumberColumnReader::ReadRightAlignedColumnsByVectors(std::string_view line,
                                                          NumberColumnValues& numbers) noexcept {
  if (line.size() < kNumberColumnsEnd) return false;
  // The values are made with the point layout learnt so far; if this line's
  // points lie elsewhere, it is read again with its own.
  for (;;) {
    std::uint32_t points[kFieldPairCount];
    const __m128i errors = ReadFieldPairs(line.data(), m_layout.beforePoint, m_layout.divisors, numbers, points,
                                          std::make_index_sequence<kFieldPairCount>());
    if (_mm_movemask_epi8(errors) != 0) return false;
    std::uint32_t changed = m_layout.known ? 0 : 1;
    for (std::size_t pair = 0; pair < kFieldPairCount; ++pair) changed |= points[pair] ^ m_layout.points[pair];
    if (changed == 0) return m_layout.usable;
    LearnPointLayout(points);
    if (!m_layout.usable) return false;
  }
}

#endif  // VELORIN_HAVE_SSE2

void ReadNumberColumns(std::string_view line, NumberColumnValues& numbers) noexcept {
  NumberColumnReader reader;
  reader.Read(line, numbers);
}

void NumberColumnReader::Read(std::string_view line, NumberColumnValues& numbers) noexcept {
#if defined(VELORIN_HAVE_SSE2)
  if (ReadRightAlignedColumnsByVectors(line, numbers)) return;
#else
  if (ReadRightAlignedColumnsByWords(line, numbers)) return;
#endif
  for (std::size_t i = 0; i < kNumberColumnCount; ++i) {
    numbers[i] = ColumnNumber(line, kNumberColumns[i].first, kNumberColumns[i].count);
  }
}

}  // namespace velorin
