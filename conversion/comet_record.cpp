#include "comet_record.h"

#include <cstdint>
#include <cstring>

#include "columns.h"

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

// Source columns: first column and width.
struct Field {
  std::size_t first;
  std::size_t count;
};
constexpr std::size_t kNameWidth = 47;
constexpr Field kYear{47, 4};
constexpr Field kMonth{52, 2};
constexpr Field kDay{55, 2};
constexpr Field kDayFraction{57, 5};  // includes the decimal point in column 57
constexpr Field kPerihelionDistance{64, 8};
constexpr Field kEccentricity{79, 8};
constexpr Field kCol88{88, 8};
constexpr Field kCol97{97, 8};
constexpr Field kCol106{106, 8};
constexpr Field kCol115{115, 5};
constexpr Field kCol121{121, 5};

double Number(std::string_view line, Field field) noexcept {
  return ColumnNumber(line, field.first, field.count);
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

CometRecord BuildCometRecord(std::string_view line) noexcept {
  CometRecord record;

  // Longer names are cut to the field without a terminating zero.
  const std::string_view name = CometName(line);
  if (!name.empty()) {
    std::memcpy(record.name, name.data(),
                name.size() < kCometNameFieldSize ? name.size() : kCometNameFieldSize);
  }

  CalendarDate date;
  date.year = Number(line, kYear);
  date.month = Number(line, kMonth);
  date.day = Number(line, kDay);
  SetTimeOfDay(Number(line, kDayFraction), date);
  record.perihelionJd = ComputeJulianDay(date);
  record.epochJd = kJ2000JulianDay;

  record.col88Value = Number(line, kCol88);
  record.qOrSemiMajorAxis = Number(line, kPerihelionDistance);
  record.col97Value = Number(line, kCol97);
  record.eccentricity = Number(line, kEccentricity);
  record.col106Value = Number(line, kCol106);
  record.col115Value = Number(line, kCol115);
  record.col121Value = Number(line, kCol121);

  // Closed orbits carry their semi-major axis instead of q.
  if (record.eccentricity < 1.0) {
    const double denominator = 1.0 - record.eccentricity;
    record.qOrSemiMajorAxis = record.qOrSemiMajorAxis / denominator;
  }
  return record;
}

CometRecordBytes EncodeCometRecord(const CometRecord& record) noexcept {
  CometRecordBytes bytes{};
  unsigned char* out = bytes.data();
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
