#pragma once

// Building the records of velorin.bin from the lines of an element file: the
// one way the program makes a record (internal to the conversion library;
// BuildCometRecord in comet_record.h gives the same record as a struct).

#include <string_view>

#include "comet_record.h"
#include "julian_day.h"
#include "number_columns.h"

namespace velorin {

// Splits the fraction-of-day field `f` into hour, minute and second of `date`
// (truncation through a 32-bit signed integer). When f * 24 is outside the
// range of that integer the time of day is dropped: all three become 0.
void SetTimeOfDay(double f, CalendarDate& date) noexcept;

// The records of the lines of one file, one after another: it keeps what it
// worked out about the layout of a line's columns for the next lines with
// the same layout.
class CometRecordBuilder {
 public:
  // How the floors of the Julian Day are taken: with the processor's
  // rounding instruction where it has one, or without it, for the tests that
  // hold the two to the same bytes.
  enum class Floors { kFastest, kWithoutRoundInstruction };
  explicit CometRecordBuilder(Floors floors = Floors::kFastest) noexcept;

  // Writes the 129 bytes of the record of `line` (as the reader returns it:
  // its text up to the first NUL, with its line feed if it has one) to
  // out[0] to out[128], straight into an output buffer, say. Every line
  // yields a complete record: missing or non-numeric fields read as 0.
  // Never fails.
  void BuildBytes(std::string_view line, unsigned char* out) noexcept;

 private:
  NumberColumnReader m_numbers;
  bool m_roundInstruction = false;
};

// The record that a builder new to the file writes for `line`, as a struct
// (for the tests, and for reading a record's fields by their names). Never
// fails.
CometRecord BuildCometRecord(std::string_view line) noexcept;

}  // namespace velorin
