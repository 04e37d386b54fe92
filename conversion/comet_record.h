#pragma once

// One line of the element file as one packed 129-byte record of velorin.bin.

#include <array>
#include <cstddef>
#include <string_view>

#include "julian_day.h"
#include "number_columns.h"

namespace velorin {

constexpr std::size_t kCometRecordSize = 129;
constexpr std::size_t kCometNameFieldSize = 40;
constexpr double kJ2000JulianDay = 2451545.0;

// The fields of a record, in their order in the file. The in-memory layout is
// not the file layout: EncodeCometRecord produces the packed little-endian
// bytes (offsets 0, 9, 49, 57, 65, 73, 81, 89, 97, 105, 113, 121).
struct CometRecord {
  unsigned char reservedHead[9] = {};
  char name[kCometNameFieldSize] = {};  // zero-filled; no terminator at 40 chars
  double col97Value = 0.0;
  double qOrSemiMajorAxis = 0.0;  // q, or q / (1 - e) when e < 1
  double eccentricity = 0.0;
  double col106Value = 0.0;
  double col88Value = 0.0;
  double reservedDouble = 0.0;
  double perihelionJd = 0.0;
  double epochJd = 0.0;
  double col115Value = 0.0;
  double col121Value = 0.0;
};

using CometRecordBytes = std::array<unsigned char, kCometRecordSize>;

// The comet name of a line: columns 0-46, trimmed. The same text fills the
// record's name field and the wizard's name preview.
std::string_view CometName(std::string_view line) noexcept;

// Splits the fraction-of-day field `f` into hour, minute and second of `date`
// (truncation through a 32-bit signed integer). When f * 24 is outside the
// range of that integer the time of day is dropped: all three become 0.
void SetTimeOfDay(double f, CalendarDate& date) noexcept;

// Builds the record of one line as the reader returns it (its text up to the
// first NUL, with its line feed if it has one). Every line yields a complete
// record: missing or non-numeric fields read as 0. Never fails.
CometRecord BuildCometRecord(std::string_view line) noexcept;

// The record's 129 bytes as they are written to velorin.bin.
CometRecordBytes EncodeCometRecord(const CometRecord& record) noexcept;

// The bytes of EncodeCometRecord(BuildCometRecord(line)), written to out[0]
// to out[128] in one step (straight into an output buffer, say). Never fails.
void BuildCometRecordBytes(std::string_view line, unsigned char* out) noexcept;

// BuildCometRecordBytes for the lines of one file, one after another: it
// keeps what it worked out about the layout of a line's columns for the
// next lines with the same layout. Same bytes; never fails.
class CometRecordBuilder {
 public:
  void BuildBytes(std::string_view line, unsigned char* out) noexcept;

 private:
  NumberColumnReader m_numbers;
};

// The inverse of EncodeCometRecord, for reading a velorin.bin back.
CometRecord DecodeCometRecord(const CometRecordBytes& bytes) noexcept;

// The name that a record's name field holds (`field`: CometRecord::name, or
// the 40 bytes from offset 9 of the record's bytes): its bytes up to the
// first zero byte, all 40 when the name fills the field. Never fails.
std::string_view NameFieldText(const char* field) noexcept;

}  // namespace velorin
