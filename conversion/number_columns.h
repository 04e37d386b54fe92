#pragma once

// The eleven number columns of a line of the element file, read all at once
// (internal to the conversion library).
//
// Each value is exactly what ColumnNumber reads from its columns
// (NumberColumnsOf). Lines in the file's usual shape (long enough to hold
// every column, each number right-aligned in its field, q below 10 au) are
// read several fields at a time with vector instructions on x86 (SSE2, or
// AVX2 where the processor has it, chosen when the program runs), or one
// field at a time with 64-bit word operations on other machines; every other
// line falls back to ColumnNumber field by field. A q of 10 au or more (2 to
// 7 comets of a file) is nine columns wide and is left to that fallback.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "skymap_columns.h"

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

// The place of each, in the order of NumberColumn; q's is the usual one, see
// NumberColumnsOf.
constexpr SourceColumns kNumberColumns[kNumberColumnCount] = {
    kYearColumns,
    kMonthColumns,
    kDayColumns,
    kDayFractionColumns,
    kPerihelionDistanceColumns,
    kEccentricityColumns,
    kPerihelionArgumentColumns,
    kAscendingNodeColumns,
    kInclinationColumns,
    kAbsoluteMagnitudeColumns,
    kSlopeParameterColumns,
};

// A line must hold this many characters for all its number columns to be whole.
constexpr std::size_t kNumberColumnsEnd = kSlopeParameterColumns.end();

using NumberColumnValues = double[kNumberColumnCount];

// The columns that number column `column` (a NumberColumn) of `line` is read
// from: kNumberColumns[column], but for q, whose place depends on column 63
// (PerihelionDistanceColumnsOf). Never fails.
SourceColumns NumberColumnsOf(std::string_view line, std::size_t column) noexcept;

// The plain reading, field by field, that every faster reader is held to:
// numbers[i] = ColumnNumber(line, NumberColumnsOf(line, i).first,
// NumberColumnsOf(line, i).count). Any line; never fails.
void ReadNumberColumnsByFields(std::string_view line, NumberColumnValues& numbers) noexcept;

// The word reader behind NumberColumnReader where there is no vector reader,
// for the tests that hold it to ColumnNumber: with 64-bit word operations,
// one field at a time, on any machine. Either fills `numbers` with exactly
// the values of NumberColumnReader::Read and returns true, or returns false (leaving
// `numbers` unspecified) for a line it does not take: one shorter than
// kNumberColumnsEnd, one whose column 63 holds a digit (a q of 10 au or
// more), or with a field that is not blanks, an optional sign and digits
// with at most one point, and a digit, up to its last column.
bool ReadRightAlignedColumnsByWords(std::string_view line, NumberColumnValues& numbers) noexcept;

#if defined(VELORIN_HAVE_SSE2)
// Vectors hold two fields (SSE2) or four (AVX2): the fields take this many
// places ("slots"), one field in two of them.
constexpr std::size_t kFieldSlots = 12;

// The vectors of one value repeated that the vector reader compares the
// characters with and combines the digits by (see number_columns.cpp).
constexpr std::size_t kRepeatedVectorCount = 11;

// How the digits of each field are placed, worked out from where its point
// is: the digit lanes before the point, which move up over it, and the power
// of ten that the digits are divided by.
struct NumberFieldLayout {
  // The repeated vectors, kept in memory with the layout: GCC builds such a
  // vector from a general register wherever a group of fields needs it,
  // three instructions each time (a third of the reader's), where one in
  // memory is an operand of the instruction that uses it.
  alignas(32) std::uint8_t repeated[kRepeatedVectorCount][32] = {};
  alignas(32) std::uint64_t beforePoint[kFieldSlots] = {};
  alignas(32) double divisors[kFieldSlots] = {};
  std::uint8_t pointLanes[kFieldSlots] = {};  // the points' lanes this is for, a bit each
  std::uint32_t slotsWithPoint = 0;           // a bit for each slot whose field has a point
  bool known = false;
  bool usable = false;  // false when a field holds two points, or one in its last column
};
#endif

// The number columns of one line after another. In a file every line has
// its decimal points in the same columns; what follows from their places is
// worked out once and kept for the next lines with points in those columns.
class NumberColumnReader {
 public:
  // Uses the widest vectors that the processor offers.
  NumberColumnReader() noexcept;

  // Every number column of `line`, exactly as ReadNumberColumnsByFields
  // reads them. Any line; never fails.
  void Read(std::string_view line, NumberColumnValues& numbers) noexcept;

#if defined(VELORIN_HAVE_SSE2)
  enum class VectorInstructions { kSse2, kAvx2 };
  // With the given vectors; kAvx2 only where ProcessorHasAvx2.
  explicit NumberColumnReader(VectorInstructions instructions) noexcept;
  static bool ProcessorHasAvx2() noexcept;

  // The vector reader behind Read, for the tests that hold it to
  // ColumnNumber: either fills `numbers` with exactly Read's values and
  // returns true, or returns false (leaving `numbers` unspecified) for a
  // line it does not take (see ReadRightAlignedColumnsByWords; also a line
  // with a point in a field's last column).
  bool ReadRightAlignedColumnsByVectors(std::string_view line, NumberColumnValues& numbers) noexcept;

 private:
  void LearnFieldLayout(const std::uint8_t (&pointLanes)[kFieldSlots]) noexcept;

  NumberFieldLayout m_layout;
  VectorInstructions m_instructions;
#endif
};

}  // namespace velorin
