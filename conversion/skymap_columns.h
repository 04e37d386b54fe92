#pragma once

// The fields of a Skymap line that the conversion reads, each defined here
// once: the record builder, the fast column readers, the check of a source
// and the name preview all take them from here.
//
// Columns are counted from 0 (the first character of a line is column 0). A
// field is its first column and its count of characters; the columns
// between the fields are never read, but for column 63, which belongs to q
// when it holds a digit.

#include <cstddef>
#include <string_view>

namespace velorin {

struct SourceColumns {
  std::size_t first;
  std::size_t count;
  constexpr std::size_t end() const noexcept { return first + count; }
};

inline constexpr SourceColumns kNameColumns{0, 47};  // text, trimmed
inline constexpr SourceColumns kYearColumns{47, 4};
inline constexpr SourceColumns kMonthColumns{52, 2};
inline constexpr SourceColumns kDayColumns{55, 2};  // the whole day of the month
// The fraction of the day includes column 57, normally the day's decimal
// point, so that the two day fields read as one decimal day (12 and .3456).
inline constexpr SourceColumns kDayFractionColumns{57, 5};
// q as the check of a source tests it, and as most lines hold it. The
// publisher right-aligns q on column 71, so a q of 10 au or more begins one
// column earlier, with its tens digit in column 63 (see
// PerihelionDistanceColumnsOf).
inline constexpr SourceColumns kPerihelionDistanceColumns{64, 8};
inline constexpr SourceColumns kWidePerihelionDistanceColumns{63, 9};  // q of 10 au or more
inline constexpr SourceColumns kEccentricityColumns{79, 8};        // e
// The five numbers that the record keeps under the names of their columns
// (col88Value ... col121Value); what they are, as an outside reader of the
// one-line layout of the same comets shows.
inline constexpr SourceColumns kPerihelionArgumentColumns{88, 8};  // degrees
inline constexpr SourceColumns kAscendingNodeColumns{97, 8};       // longitude, degrees
inline constexpr SourceColumns kInclinationColumns{106, 8};        // degrees
inline constexpr SourceColumns kAbsoluteMagnitudeColumns{115, 5};
inline constexpr SourceColumns kSlopeParameterColumns{121, 5};

// The q field that the conversion reads from `line` (a line as the reader
// returns it): columns 63-71 when column 63 is part of the line and holds a
// decimal digit, else 64-71. Never fails.
constexpr SourceColumns PerihelionDistanceColumnsOf(std::string_view line) noexcept {
  const std::size_t tensColumn = kWidePerihelionDistanceColumns.first;
  return line.size() > tensColumn && line[tensColumn] >= '0' && line[tensColumn] <= '9'
             ? kWidePerihelionDistanceColumns
             : kPerihelionDistanceColumns;
}

}  // namespace velorin
