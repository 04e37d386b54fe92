#include "comet_record.h"

#include <cstdint>
#include <cstring>
#include <utility>

#include "columns.h"
#include "field_lanes.h"

namespace velorin {

namespace {

// Byte offsets of the fields in a record of velorin.bin.
constexpr std::size_t kOffsetName = 9;
constexpr std::size_t kOffsetCol97 = 49;
constexpr std::size_t kOffsetQ = 57;
constexpr std::size_t kOffsetEccentricity = 65;
constexpr std::size_t kOffsetCol106 = 73;
constexpr std::size_t kOffsetCol88 = 81;
constexpr std::size_t kOffsetReservedDouble = 89;
constexpr std::size_t kOffsetPerihelionJd = 97;
constexpr std::size_t kOffsetEpochJd = 105;
constexpr std::size_t kOffsetCol115 = 113;
constexpr std::size_t kOffsetCol121 = 121;
static_assert(kOffsetCol121 + 8 == kCometRecordSize, "the record is 129 bytes");

constexpr std::size_t kNameWidth = 47;

// The number columns of a line, read all at once.
enum NumberColumn : std::size_t {
  kYear,
  kMonth,
  kDay,
  kDayFraction,
  kPerihelionDistance,
  kEccentricity,
  kCol88,
  kCol97,
  kCol106,
  kCol115,
  kCol121,
  kNumberColumnCount
};

// Source columns: first column (from 0) and width.
struct Field {
  std::size_t first;
  std::size_t count;
};

// The place of each, in the order of NumberColumn.
constexpr Field kNumberColumns[kNumberColumnCount] = {
    {47, 4},  // year
    {52, 2},  // month
    {55, 2},  // whole day
    {57, 5},  // fraction of the day, including the decimal point in column 57
    {64, 8},  // perihelion distance q
    {79, 8},  // eccentricity e
    {88, 8},
    {97, 8},
    {106, 8},
    {115, 5},
    {121, 5},
};

// A line must reach this far for all its number columns to be whole.
constexpr std::size_t NumberColumnsEnd() noexcept {
  std::size_t end = 0;
  for (const Field& field : kNumberColumns) end = field.first + field.count > end ? field.first + field.count : end;
  return end;
}
constexpr std::size_t kNumberColumnsEnd = NumberColumnsEnd();

// ColumnNumber's word reader for one number column of a line that holds
// them all, with the column's place known when the program is built: its
// word is loaded and trimmed to the field in two or three instructions.
template <std::size_t Index>
VELORIN_ALWAYS_INLINE bool ReadRightAlignedColumn(const char* text, double& value) noexcept {
  constexpr Field field = kNumberColumns[Index];
  static_assert(field.count <= lanes::kLaneCount, "the field fits in one word");
  static_assert(field.first + field.count >= lanes::kLaneCount, "eight bytes end with the field");
  return lanes::ReadRightAlignedNumber(lanes::RightAlignedLanes(text + field.first + field.count, field.count),
                                         value);
}

// Every number column of a line in the element file's usual shape: the line
// holds all of them and each holds its number right-aligned. The values are
// those of ColumnNumber. False for any other line, which ColumnNumber then
// reads field by field.
template <std::size_t... Index>
bool ReadRightAlignedColumns(std::string_view line, double (&numbers)[kNumberColumnCount],
                             std::index_sequence<Index...>) noexcept {
  return line.size() >= kNumberColumnsEnd && (ReadRightAlignedColumn<Index>(line.data(), numbers[Index]) && ...);
}

// The host program reads the doubles little-endian whatever machine wrote them.
void PutDouble(unsigned char* out, double value) noexcept {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
  std::memcpy(out, &value, sizeof value);  // the same bytes, in one store
#else
  std::uint64_t bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  for (std::size_t i = 0; i < 8; ++i) out[i] = static_cast<unsigned char>((bits >> (8 * i)) & 0xFFu);
#endif
}

double GetDouble(const unsigned char* in) noexcept {
  std::uint64_t bits = 0;
  for (std::size_t i = 0; i < 8; ++i) bits |= std::uint64_t{in[i]} << (8 * i);
  double value = 0.0;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

// The values for which truncation to a 32-bit signed integer is defined:
// (-2^31 - 1, 2^31). NaN fails both comparisons.
bool TruncatesToInt32(double value) noexcept {
  return value > -2147483649.0 && value < 2147483648.0;
}

double TruncateThroughInt32(double value) noexcept {
  return static_cast<double>(static_cast<std::int32_t>(value));
}

}  // namespace

std::string_view CometName(std::string_view line) noexcept { return ColumnText(line, 0, kNameWidth); }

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

namespace {

// BuildCometRecord, inlined into both of its callers.
VELORIN_ALWAYS_INLINE CometRecord RecordOfLine(std::string_view line) noexcept {
  CometRecord record;

  // Longer names are cut to the field without a terminating zero.
  const std::string_view name = CometName(line);
  if (!name.empty()) {
    std::memcpy(record.name, name.data(),
                name.size() < kCometNameFieldSize ? name.size() : kCometNameFieldSize);
  }

  double numbers[kNumberColumnCount];
  if (!ReadRightAlignedColumns(line, numbers, std::make_index_sequence<kNumberColumnCount>())) {
    for (std::size_t i = 0; i < kNumberColumnCount; ++i) {
      numbers[i] = ColumnNumber(line, kNumberColumns[i].first, kNumberColumns[i].count);
    }
  }

  CalendarDate date;
  date.year = numbers[kYear];
  date.month = numbers[kMonth];
  date.day = numbers[kDay];
  SetTimeOfDay(numbers[kDayFraction], date);
  record.perihelionJd = ComputeJulianDay(date);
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
  return record;
}

// EncodeCometRecord, inlined into both of its callers.
VELORIN_ALWAYS_INLINE void EncodeRecord(const CometRecord& record, unsigned char* out) noexcept {
  std::memcpy(out, record.reservedHead, sizeof record.reservedHead);
  std::memcpy(out + kOffsetName, record.name, kCometNameFieldSize);
  PutDouble(out + kOffsetCol97, record.col97Value);
  PutDouble(out + kOffsetQ, record.qOrSemiMajorAxis);
  PutDouble(out + kOffsetEccentricity, record.eccentricity);
  PutDouble(out + kOffsetCol106, record.col106Value);
  PutDouble(out + kOffsetCol88, record.col88Value);
  PutDouble(out + kOffsetReservedDouble, record.reservedDouble);
  PutDouble(out + kOffsetPerihelionJd, record.perihelionJd);
  PutDouble(out + kOffsetEpochJd, record.epochJd);
  PutDouble(out + kOffsetCol115, record.col115Value);
  PutDouble(out + kOffsetCol121, record.col121Value);
}

}  // namespace

CometRecord BuildCometRecord(std::string_view line) noexcept { return RecordOfLine(line); }

void BuildCometRecordBytes(std::string_view line, unsigned char* out) noexcept {
  EncodeRecord(RecordOfLine(line), out);
}

CometRecordBytes EncodeCometRecord(const CometRecord& record) noexcept {
  CometRecordBytes bytes{};
  EncodeRecord(record, bytes.data());
  return bytes;
}

CometRecord DecodeCometRecord(const CometRecordBytes& bytes) noexcept {
  CometRecord record;
  const unsigned char* in = bytes.data();
  std::memcpy(record.reservedHead, in, sizeof record.reservedHead);
  std::memcpy(record.name, in + kOffsetName, kCometNameFieldSize);
  record.col97Value = GetDouble(in + kOffsetCol97);
  record.qOrSemiMajorAxis = GetDouble(in + kOffsetQ);
  record.eccentricity = GetDouble(in + kOffsetEccentricity);
  record.col106Value = GetDouble(in + kOffsetCol106);
  record.col88Value = GetDouble(in + kOffsetCol88);
  record.reservedDouble = GetDouble(in + kOffsetReservedDouble);
  record.perihelionJd = GetDouble(in + kOffsetPerihelionJd);
  record.epochJd = GetDouble(in + kOffsetEpochJd);
  record.col115Value = GetDouble(in + kOffsetCol115);
  record.col121Value = GetDouble(in + kOffsetCol121);
  return record;
}

}  // namespace velorin
