#pragma once

// The eleven number columns of a line of the element file, read all at once
// (internal to the conversion library).
//
// Each value is exactly what ColumnNumber reads from its column. Lines in the
// file's usual shape (long enough to hold every column, each number
// right-aligned in its field) are read with word or vector operations over
// the whole line; every other line falls back to ColumnNumber field by field.

#include <cstddef>
#include <cstdint>
#include <string_view>

#if defined(__SSE2__) && defined(__GNUC__)
// The vector reader, with SSE2 (every x86-64 processor).
#define VELORIN_HAVE_SSE2 1
#endif

namespace velorin {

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
struct ColumnField {
  std::size_t first;
  std::size_t count;
};

// The place of each, in the order of NumberColumn.
constexpr ColumnField kNumberColumns[kNumberColumnCount] = {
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

// A line must hold this many characters for all its number columns to be whole.
constexpr std::size_t kNumberColumnsEnd = 126;

using NumberColumnValues = double[kNumberColumnCount];

// Every number column of `line`: numbers[i] = ColumnNumber(line,
// kNumberColumns[i].first, kNumberColumns[i].count). Any line; never fails.
void ReadNumberColumns(std::string_view line, NumberColumnValues& numbers) noexcept;

// ReadNumberColumns for one line after another. In a file every line has
// its decimal points in the same columns; what follows from their places is
// worked out once and kept for the next lines with points in those columns.
class NumberColumnReader {
 public:
  // Fills `numbers` as ReadNumberColumns does. Any line; never fails.
  void Read(std::string_view line, NumberColumnValues& numbers) noexcept;

#if defined(VELORIN_HAVE_SSE2)
  // The vector reader behind Read, for the tests that hold it to
  // ColumnNumber: either fills `numbers` with exactly Read's values and
  // returns true, or returns false (leaving `numbers` unspecified) for a
  // line it does not take (see ReadRightAlignedColumnsByWords).
  bool ReadRightAlignedColumnsByVectors(std::string_view line, NumberColumnValues& numbers) noexcept;

 private:
  static constexpr std::size_t kPointPairs = (kNumberColumnCount + 1) / 2;

  // Per field, two at a time (the last alone): the digit lanes before its
  // point, which move up over it, and the power of ten that its digits are
  // divided by.
  struct PointLayout {
    std::uint32_t points[kPointPairs] = {};  // the lanes of the points these are for
    bool known = false;
    bool usable = false;                     // false when a field holds two points
    alignas(16) std::uint64_t beforePoint[2 * kPointPairs] = {};
    alignas(16) double divisors[2 * kPointPairs] = {};
  };

  void LearnPointLayout(const std::uint32_t (&points)[kPointPairs]) noexcept;

  PointLayout m_layout;
#endif
};

// The word reader behind ReadNumberColumns where there is no vector reader,
// for the tests that hold it to ColumnNumber: with 64-bit word operations,
// one field at a time, on any machine. Either fills `numbers` with exactly
// ReadNumberColumns' values and returns true, or returns false (leaving
// `numbers` unspecified) for a line it does not take: one shorter than
// kNumberColumnsEnd, or with a field that is not blanks, an optional sign
// and digits with at most one point, and a digit, up to its last column.
bool ReadRightAlignedColumnsByWords(std::string_view line, NumberColumnValues& numbers) noexcept;


}  // namespace velorin
