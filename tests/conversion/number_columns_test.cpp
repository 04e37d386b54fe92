/*
 * Checks that the quick ways of reading a line's number columns give the same doubles, bit for
 * bit, as reading each column with ColumnNumber. The same tests run once for each quick reader,
 * and those the machine or build cannot run are skipped. CheckLine sends a line through the quick
 * reader, then Read, then the field-by-field reader, and compares them with ExpectedBits. A quick
 * reader may decline a line, and its values then go unchecked. The reader object keeps state
 * between lines, so a long random sequence goes through a single one.
 */
#include "number_columns.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <random>
#include <string>
#include <utility>

#include "columns.h"
#include "test_files.h"

namespace velorin {
namespace {

using test::DoubleBits;

// The readers that take the usual lines at once; each must give exactly
// ColumnNumber's values whenever it takes a line.
enum class FastReader { kWords, kSse2, kAvx2 };

// What ColumnNumber reads from number column `index` of `line`: q from
// columns 63-71 when column 63 holds a digit, every other field from its
// one place.
std::uint64_t ExpectedBits(const std::string& line, std::size_t index) {
  // The size is tested before line[63] is read, as lines may be short. With "10.355534" from
  // column 63, reading from 64 would give 0.355534; a minus sign there is no digit and leaves q in
  // its usual place.
  const bool wideQ = index == kPerihelionDistance && line.size() > 63 && line[63] >= '0' && line[63] <= '9';
  if (wideQ) return DoubleBits(ColumnNumber(line, 63, 9));
  return DoubleBits(ColumnNumber(line, kNumberColumns[index].first, kNumberColumns[index].count));
}

// GoogleTest puts these names into the test names, where it accepts only letters, digits and
// underscores.
std::string ReaderName(const testing::TestParamInfo<FastReader>& info) {
  switch (info.param) {
    case FastReader::kWords: return "Words";
    case FastReader::kSse2: return "Sse2";
    case FastReader::kAvx2: return "Avx2";
  }
  return "Unknown";
}

class NumberColumnsTest : public testing::TestWithParam<FastReader> {
 protected:
  void SetUp() override {
#if defined(VELORIN_HAVE_SSE2)
    // Skipping in SetUp keeps the test body from running; AVX2 instructions on a processor without
    // them would end the whole program.
    if (GetParam() == FastReader::kAvx2 && !NumberColumnReader::ProcessorHasAvx2()) {
      GTEST_SKIP() << "this processor has no AVX2";
    }
#else
    // Without this, ReadFast would fall through to the word reader and the tests would pass under
    // the names of vector readers that never ran.
    if (GetParam() != FastReader::kWords) GTEST_SKIP() << "no vector reader on this machine";
#endif
  }

  // The reader's answer for `line`, with the state `reader` keeps.
  bool ReadFast(NumberColumnReader& reader, std::string_view line, NumberColumnValues& numbers) {
#if defined(VELORIN_HAVE_SSE2)
    // SSE2 and AVX2 share this call; which one runs was settled when NewReader built the reader.
    if (GetParam() != FastReader::kWords) return reader.ReadRightAlignedColumnsByVectors(line, numbers);
#endif
    (void)reader;
    return ReadRightAlignedColumnsByWords(line, numbers);
  }

  NumberColumnReader NewReader() {
#if defined(VELORIN_HAVE_SSE2)
    // The instructions are named explicitly so that SSE2 is tested on processors that have AVX2
    // too. The word reader's tests also get an SSE2 reader, which only Read uses.
    if (GetParam() == FastReader::kAvx2) return NumberColumnReader(NumberColumnReader::VectorInstructions::kAvx2);
    return NumberColumnReader(NumberColumnReader::VectorInstructions::kSse2);
#else
    return NumberColumnReader();
#endif
  }

  // Checks the fast reader and the whole of Read on `line`; returns whether
  // the fast reader took it.
  bool CheckLine(NumberColumnReader& reader, const std::string& line) {
    NumberColumnValues fast;
    const bool taken = ReadFast(reader, line, fast);
    NumberColumnValues read;
    // Read gets the same reader, so it works with whatever state the quick reader has just left.
    reader.Read(line, read);
    NumberColumnValues plain;
    ReadNumberColumnsByFields(line, plain);
    for (std::size_t i = 0; i < kNumberColumnCount; ++i) {
      // Bits are compared because == takes -0.0 and 0.0 as equal, and a lost minus sign would go
      // unseen.
      const std::uint64_t expected = ExpectedBits(line, i);
      EXPECT_EQ(DoubleBits(plain[i]), expected) << "field " << i << " (by fields) of \"" << line << "\"";
      if (taken) {
        EXPECT_EQ(DoubleBits(fast[i]), expected) << "field " << i << " of \"" << line << "\"";
      }
      EXPECT_EQ(DoubleBits(read[i]), expected) << "field " << i << " (Read) of \"" << line << "\"";
    }
    return taken;
  }
};

// A 126-column line of blanks with a line feed, the given texts placed at
// their first columns.
std::string Line(std::initializer_list<std::pair<std::size_t, std::string>> fields) {
  // Columns 0 to 125, the last field being 121-125. A text must end by column 125, or replace
  // would lengthen the line.
  std::string line(126, ' ');
  for (const auto& [column, text] : fields) line.replace(column, text.size(), text);
  return line + "\n";
}

// The second text fills all the number columns from 47 on: "29.0284" puts "29" in columns 55-56
// and ".0284" in 57-61, two separate fields.
const std::string kUsualLine = Line({{0, "C/1995 O1 Hale-Bopp"},
                                     {47, "1997 03 29.0284  0.925995       0.994895 130.7313 281.8097  89.7335  -2.0   4.0"}});

struct ShapeCase {
  const char* what;
  std::string line;
  bool usual;  // every fast reader must take it
};

TEST_P(NumberColumnsTest, TakesTheUsualShapesAndReadsEveryOtherExactly) {
  // False in the last member demands nothing of the quick reader, which may take the line or not.
  // The case with a NUL gives its length, 5, since a plain literal would stop at the NUL.
  const ShapeCase cases[] = {
      {"a line of the sample file", kUsualLine, true},
      {"every field blank", Line({}), true},
      {"minus signs, -0 included", Line({{47, "  -0"}, {52, "-1"}, {64, " -0.0001"}, {115, " -0.0"}, {121, "-12.5"}}),
       true},
      {"plus signs", Line({{47, "+200"}, {79, "+0.99999"}, {106, "+12.3456"}}), true},
      {"eight digits, a point first", Line({{57, ".9999"}, {64, "12345678"}, {88, ".1234567"}}), true},
      {"a point right after the sign", Line({{64, " -.12345"}, {102, "+.5"}}), true},
      {"without a line feed", kUsualLine.substr(0, 126), true},
      {"more after the last column", kUsualLine.substr(0, 126) + "  123\n", true},
      {"a minus sign in column 63, left of q", Line({{63, "-0.355534"}}), true},
      {"a q of 10 au or more, from column 63", Line({{63, "10.355534"}, {79, "0.990124"}}), false},
      {"a digit in column 63 before a blank q", Line({{63, "1"}}), false},
      {"an exponent", Line({{64, "  1.5e-3"}}), false},
      {"two points", Line({{88, " 1.2.345"}}), false},
      {"a point in the last column", Line({{106, "    123."}}), false},
      {"a point alone", Line({{97, "       ."}}), false},
      {"a sign alone", Line({{115, "    -"}}), false},
      {"a sign and a point", Line({{121, "   -."}}), false},
      {"a sign after the digits", Line({{79, "   0.25-"}}), false},
      {"a blank inside the number", Line({{47, "19 7"}, {64, "  1 .25 "}}), false},
      {"a number that does not reach the field's end", Line({{64, "0.5     "}}), false},
      {"a tab before the number", Line({{88, "\t  12.25"}}), false},
      {"a letter", Line({{52, "0x"}}), false},
      {"an accented letter", Line({{106, " 1\xE9.25"}}), false},
      {"a NUL byte in a field", Line({{115, std::string("  \0 5", 5)}}), false},
      {"one column short", kUsualLine.substr(0, 125), false},
      {"only the name", "C/1995 O1 Hale-Bopp\n", false},
      {"empty", "", false},
  };
  for (const ShapeCase& c : cases) {
    SCOPED_TRACE(c.what);
    // A new reader for each case, so that no result depends on the cases before it.
    NumberColumnReader reader = NewReader();
    const bool taken = CheckLine(reader, c.line);
    if (c.usual) {
      EXPECT_TRUE(taken);
    }
  }
}

// The vector reader keeps what it learnt from the points of a line for the
// next ones: lines whose points move, or whose layout cannot be used, must
// not leave it reading the following lines wrongly.
TEST_P(NumberColumnsTest, EveryLineOfASequenceWhoseFieldsChangeShape) {
  struct Column {
    std::size_t first;
    std::size_t count;
  };
  constexpr Column kColumns[] = {{47, 4}, {52, 2},  {55, 2},   {57, 5},   {64, 8},  {79, 8},
                                 {88, 8}, {97, 8}, {106, 8}, {115, 5}, {121, 5}};
  // The fixed seed gives each reader the same lines and lets a failure be repeated with the same
  // standard library.
  std::mt19937 random(2026);
  // A number from 0 to n - 1; n must be at least 1, as 0 would wrap round to the largest unsigned
  // value.
  const auto below = [&](unsigned n) { return std::uniform_int_distribution<unsigned>(0, n - 1)(random); };
  const std::string strays = std::string("e+-.\t x5\xE9", 9);
  NumberColumnReader reader = NewReader();
  int usualDecimals[kNumberColumnCount];
  for (std::size_t c = 0; c < kNumberColumnCount; ++c) usualDecimals[c] = c < 3 ? 0 : static_cast<int>(below(4)) + 1;
  for (int i = 0; i < 20000; ++i) {
    // Now and then the file changes its number of decimals somewhere.
    if (below(500) == 0) usualDecimals[3 + below(8)] = static_cast<int>(below(5));
    std::string line = kUsualLine.substr(0, 47);
    line.resize(126, ' ');
    for (std::size_t c = 0; c < kNumberColumnCount; ++c) {
      const int width = static_cast<int>(kColumns[c].count);
      // One field in fifty departs from the usual decimals for this line only, with at most width
      // - 1 of them, which leaves room for the point.
      const int decimals = below(50) == 0 ? static_cast<int>(below(static_cast<unsigned>(width))) : usualDecimals[c];
      const double value = (static_cast<double>(below(2000000)) - 600000.0) / std::pow(10.0, below(6));
      char text[64];
      std::snprintf(text, sizeof text, "%*.*f", width, decimals, c < 3 ? std::fabs(value) : value);
      std::string field(text);
      // Too long a number keeps its last characters: "-1234.5" in five columns becomes "234.5". It
      // still ends in a digit at the field's last column, so the line stays a usual one.
      if (field.size() > kColumns[c].count) field = field.substr(field.size() - kColumns[c].count);
      line.replace(kColumns[c].first, kColumns[c].count, field);
    }
    bool usual = true;
    switch (below(10)) {
      case 0: {
        const Column& column = kColumns[below(kNumberColumnCount)];
        line[column.first + below(static_cast<unsigned>(column.count))] = strays[below(static_cast<unsigned>(strays.size()))];
        // The stray may happen to leave a readable field, a 5 over another digit for instance, so
        // the quick reader is free either way.
        usual = false;
        break;
      }
      case 1:
        line.resize(below(static_cast<unsigned>(line.size()) + 1));
        usual = false;
        break;
      case 2:
        if (below(4) == 0) {
          line[63] = static_cast<char>('0' + below(10));  // a q of 10 au or more
          usual = false;
        }
        break;
      default:
        break;
    }
    if (below(3) != 0) line += '\n';
    SCOPED_TRACE(line);
    const bool taken = CheckLine(reader, line);
    if (usual) {
      EXPECT_TRUE(taken);
    }
    // EXPECT does not stop the test; without this return, one fault could be reported for
    // thousands of lines.
    if (HasFailure()) return;
  }
}

INSTANTIATE_TEST_SUITE_P(Readers, NumberColumnsTest,
                         testing::Values(FastReader::kWords, FastReader::kSse2, FastReader::kAvx2), ReaderName);

TEST(NumberColumns, ANewReaderReadsEachColumnAsColumnNumber) {
  const std::string lines[] = {kUsualLine, Line({{64, "  1.5e-3"}, {121, " -4.5"}}), Line({{63, "11.746286"}}),
                               "C/1995 O1 Hale-Bopp\n", ""};
  for (const std::string& line : lines) {
    NumberColumnValues numbers;
    // A temporary reader for each line: nothing learnt earlier can help or mislead it, even on the
    // short and empty lines.
    NumberColumnReader().Read(line, numbers);
    for (std::size_t i = 0; i < kNumberColumnCount; ++i) {
      EXPECT_EQ(DoubleBits(numbers[i]), ExpectedBits(line, i)) << "field " << i << " of \"" << line << "\"";
    }
  }
}

}  // namespace
}  // namespace velorin
