#include "record_builder.h"

#include <cstdint>
#include <cstring>

#include "columns.h"
#include "julian_day.inc"
#include "lanes.h"
#include "record_bytes.h"
#include "skymap_columns.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace velorin {

namespace {

// The values for which truncation to a 32-bit signed integer is defined:
// (-2^31 - 1, 2^31). NaN fails both comparisons.
bool TruncatesToInt32(double value) noexcept {
  return value > -2147483649.0 && value < 2147483648.0;
}

double TruncateThroughInt32(double value) noexcept {
  return static_cast<double>(static_cast<std::int32_t>(value));
}

#if defined(__SSE2__)
constexpr std::size_t kNameWidth = kNameColumns.count;
static_assert(kNameColumns.first == 0 && kNameWidth >= 32 && kNameWidth <= 48, "the name lies in three 16-byte loads");

// The whitespace that ColumnText trims, one bit per byte of `bytes`: blank,
// or 0x09 to 0x0D (tab, LF, VT, FF, CR).
VELORIN_ALWAYS_INLINE std::uint64_t WhitespaceBits(__m128i bytes) noexcept {
  const __m128i controls = _mm_min_epu8(_mm_max_epu8(bytes, _mm_set1_epi8('\t')), _mm_set1_epi8('\r'));
  const __m128i whitespace =
      _mm_or_si128(_mm_cmpeq_epi8(bytes, controls), _mm_cmpeq_epi8(bytes, _mm_set1_epi8(' ')));
  return static_cast<std::uint32_t>(_mm_movemask_epi8(whitespace));
}

// Bytes 0 to 39 of the window: 0xFF for the first `length`, then zeros.
struct NameMasks {
  unsigned char bytes[kCometNameFieldSize + 48] = {};  // room for every load below
  constexpr NameMasks() {
    for (std::size_t i = 0; i < kCometNameFieldSize; ++i) bytes[i] = 0xFF;
  }
};
constexpr NameMasks kNameMasks;

// WriteNameField for a line whose name columns are all there and begin with
// the name (no whitespace in column 0), the usual case, with three 16-byte
// pieces; false for any other line.
VELORIN_ALWAYS_INLINE bool WriteNameFieldByVectors(std::string_view line, unsigned char* field) noexcept {
  if (line.size() < kNameWidth) return false;
  const char* text = line.data();
  const __m128i first = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text));
  const __m128i second = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + 16));
  const __m128i last = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + kNameWidth - 16));
  const std::uint64_t nameBits = ~(WhitespaceBits(first) | WhitespaceBits(second) << 16 |
                                   WhitespaceBits(last) << (kNameWidth - 16)) &
                                 ((std::uint64_t{1} << kNameWidth) - 1);
  if ((nameBits & 1) == 0) return false;
  const std::size_t nameLength = 64 - static_cast<std::size_t>(__builtin_clzll(nameBits));
  const std::size_t length = nameLength < kCometNameFieldSize ? nameLength : kCometNameFieldSize;
  const unsigned char* keep = kNameMasks.bytes + kCometNameFieldSize - length;
  const auto kept = [keep](__m128i bytes, std::size_t at) {
    return _mm_and_si128(bytes, _mm_loadu_si128(reinterpret_cast<const __m128i*>(keep + at)));
  };
  _mm_storeu_si128(reinterpret_cast<__m128i*>(field), kept(first, 0));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(field + 16), kept(second, 16));
  // Bytes 32 to 39: the low half of the last piece moved down one byte.
  _mm_storel_epi64(reinterpret_cast<__m128i*>(field + 32), kept(_mm_srli_si128(last, 1), 32));
  return true;
}
#endif

// The record's name field: the name, cut to the field without a
// terminating zero, zero-filled.
VELORIN_ALWAYS_INLINE void WriteNameField(std::string_view line, unsigned char* field) noexcept {
#if defined(__SSE2__)
  if (WriteNameFieldByVectors(line, field)) return;
#endif
  const std::string_view name = CometName(line);
  const std::size_t length = name.size() < kCometNameFieldSize ? name.size() : kCometNameFieldSize;
  if (length != 0) std::memcpy(field, name.data(), length);
  std::memset(field + length, 0, kCometNameFieldSize - length);
}

// The number fields of `record`, made from the line's number columns.
// Inlined, so that the values go straight where they are wanted.
VELORIN_ALWAYS_INLINE void SetNumbers(const NumberColumnValues& numbers, CometRecord& record) noexcept {
  CalendarDate date;
  date.year = numbers[kYear];
  date.month = numbers[kMonth];
  date.day = numbers[kDay];
  SetTimeOfDay(numbers[kDayFraction], date);

  record.perihelionJd = julian_day::JulianDayOf(date);
  record.epochJd = kJ2000JulianDay;
  record.col88Value = numbers[kCol88];
  record.qOrSemiMajorAxis = numbers[kPerihelionDistance];
  record.col97Value = numbers[kCol97];
  record.eccentricity = numbers[kEccentricity];
  record.col106Value = numbers[kCol106];
  record.col115Value = numbers[kCol115];
  record.col121Value = numbers[kCol121];

  // Closed orbits carry their semi-major axis instead of q.
  if (record.eccentricity < 1.0) {
    const double denominator = 1.0 - record.eccentricity;
    record.qOrSemiMajorAxis = record.qOrSemiMajorAxis / denominator;
  }
}

// The record of `line`, as CometRecordBuilder::BuildBytes writes it;
// compiled once for any processor and once with the rounding instruction.
VELORIN_ALWAYS_INLINE void BuildRecordBytes(NumberColumnReader& numbers, std::string_view line,
                                            unsigned char* out) noexcept {
  NumberColumnValues columns;
  numbers.Read(line, columns);
  // The name is copied while the divisions behind the columns' values,
  // which the date waits for, are still under way.
  WriteNameField(line, out + kNameFieldOffset);
  CometRecord record;
  SetNumbers(columns, record);
  record_bytes::PutRecord<record_bytes::Source::kBuilder>(record, out);
}

#if VELORIN_HAVE_ROUND_INSTRUCTION
__attribute__((target("sse4.1"))) void BuildRecordBytesWithRoundInstruction(NumberColumnReader& numbers,
                                                                            std::string_view line,
                                                                            unsigned char* out) noexcept {
  BuildRecordBytes(numbers, line, out);
}
#endif

}  // namespace

void SetTimeOfDay(double f, CalendarDate& date) noexcept {
  date.hour = 0.0;
  date.minute = 0.0;
  date.second = 0.0;
  const double t = f * 24.0;
  // Only a field with an exponent can get here; such a value has no
  // meaningful time of day, so the day is kept without one.
  if (!TruncatesToInt32(t)) return;
  date.hour = TruncateThroughInt32(t);
  const double m = (t - date.hour) * 60.0;  // below 60 in magnitude
  date.minute = TruncateThroughInt32(m);
  date.second = (m - date.minute) * 60.0;
}

CometRecordBuilder::CometRecordBuilder(Floors floors) noexcept {
#if VELORIN_HAVE_ROUND_INSTRUCTION
  m_roundInstruction = floors == Floors::kFastest && julian_day::ProcessorHasRoundInstruction();
#else
  static_cast<void>(floors);
#endif
}

void CometRecordBuilder::BuildBytes(std::string_view line, unsigned char* out) noexcept {
#if VELORIN_HAVE_ROUND_INSTRUCTION
  if (m_roundInstruction) return BuildRecordBytesWithRoundInstruction(m_numbers, line, out);
#endif
  BuildRecordBytes(m_numbers, line, out);
}

CometRecord BuildCometRecord(std::string_view line) noexcept {
  CometRecordBytes bytes;
  CometRecordBuilder().BuildBytes(line, bytes.data());
  return DecodeCometRecord(bytes);
}

}  // namespace velorin
