#include "comet_record.h"
#include "record_builder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <ostream>
#include <random>
#include <string>
#include <utility>

#include "columns.h"
#include "julian_day.h"
#include "test_files.h"

namespace velorin {
namespace {

using test::DoubleBits;

// A 126-column line of blanks with a line feed, the given texts placed at
// their first columns.
std::string Line(std::initializer_list<std::pair<std::size_t, std::string>> fields) {
  std::string line(126, ' ');
  for (const auto& [column, text] : fields) line.replace(column, text.size(), text);
  return line + "\n";
}

// Writes a 64-bit pattern at `offset`, least significant byte first.
void PutPattern(CometRecordBytes& bytes, std::size_t offset, std::uint64_t pattern) {
  for (std::size_t i = 0; i < 8; ++i) bytes[offset + i] = static_cast<unsigned char>(pattern >> (8 * i));
}

constexpr std::uint64_t kEpochPattern = 0x4142B42C80000000;     // 2451545.0
constexpr std::uint64_t kZeroDatePattern = 0x413A42C180000000;  // 1721025.5

// A line whose columns that are never read all hold a digit, so that a field
// cut one column too wide reads a different number. Column 63 belongs to q
// when it holds a digit: it holds a minus sign, which a q cut one column too
// wide would take for its own (and then read no number).
std::string WithUnreadColumnsFilled(std::string line) {
  for (const std::size_t column : {51, 54, 62, 72, 73, 74, 75, 76, 77, 78, 87, 96, 105, 114, 120, 126, 127}) {
    if (line.size() <= column) line.resize(column + 1, ' ');
    line[column] = '9';
  }
  line[63] = '-';
  return line + "\n";
}

TEST(CometRecord, EachFieldAtItsOffset) {
  // Every column holds a different value, with bit patterns worked out by hand.
  const std::string line = WithUnreadColumnsFilled(Line({{0, "C/2001 Q4 NEAT"},
                                 {47, "2000"}, {52, "01"}, {55, "01"}, {57, ".25"},  // 2451544.75
                                 {64, "     1.5"},    // q, kept because e >= 1
                                 {79, "    1.25"},    // e
                                 {88, "      -2"},
                                 {97, "      10"},
                                 {106, "   0.375"},
                                 {115, " 3.25"},
                                 {121, "  -64"}}).substr(0, 126));
  CometRecordBytes expected{};
  std::memcpy(expected.data() + 9, "C/2001 Q4 NEAT", 14);
  PutPattern(expected, 49, 0x4024000000000000);   // col97: 10
  PutPattern(expected, 57, 0x3FF8000000000000);   // q: 1.5
  PutPattern(expected, 65, 0x3FF4000000000000);   // e: 1.25
  PutPattern(expected, 73, 0x3FD8000000000000);   // col106: 0.375
  PutPattern(expected, 81, 0xC000000000000000);   // col88: -2
  PutPattern(expected, 97, 0x4142B42C60000000);   // perihelion: 2451544.75
  PutPattern(expected, 105, kEpochPattern);
  PutPattern(expected, 113, 0x400A000000000000);  // col115: 3.25
  PutPattern(expected, 121, 0xC050000000000000);  // col121: -64
  EXPECT_EQ(EncodeCometRecord(BuildCometRecord(line)), expected);
}

TEST(CometRecord, EpochBytesAsTheHostProgramReadsThem) {
  const CometRecordBytes bytes = EncodeCometRecord(BuildCometRecord("\n"));
  const unsigned char epoch[8] = {0x00, 0x00, 0x00, 0x80, 0x2C, 0xB4, 0x42, 0x41};
  EXPECT_EQ(std::memcmp(bytes.data() + 105, epoch, 8), 0);
}

TEST(CometRecord, DecodeReadsBackWhatEncodeWrote) {
  const CometRecord record = BuildCometRecord(
      Line({{0, "Name"}, {47, "1997"}, {52, "03"}, {55, "29"}, {57, ".0284"}, {64, "0.925995"},
            {79, "0.994895"}, {88, "130.7313"}, {97, "281.8097"}, {106, " 89.7335"}, {115, " -2.0"},
            {121, "  4.0"}}));
  const CometRecordBytes bytes = EncodeCometRecord(record);
  EXPECT_EQ(EncodeCometRecord(DecodeCometRecord(bytes)), bytes);
  const CometRecord decoded = DecodeCometRecord(bytes);
  EXPECT_EQ(DoubleBits(decoded.perihelionJd), DoubleBits(record.perihelionJd));
  EXPECT_EQ(DoubleBits(decoded.col97Value), DoubleBits(281.8097));
  EXPECT_EQ(std::string(decoded.name, 4), "Name");
}

struct BlankLikeCase {
  const char* what;
  std::string line;
};

TEST(CometRecord, LineWithoutDataGivesTheZeroDateRecord) {
  // Only the Julian Day of the all-zero date and the epoch are non-zero.
  CometRecordBytes expected{};
  PutPattern(expected, 97, kZeroDatePattern);
  PutPattern(expected, 105, kEpochPattern);
  const BlankLikeCase cases[] = {
      {"line feed only", "\n"},
      {"empty text (a read that began with NUL)", ""},
      {"blanks", std::string(126, ' ') + "\n"},
      {"letters in every number field", Line({{47, "abcd"}, {52, "xy"}, {55, "zz"}, {57, "abcde"},
                                              {64, "qqqqqqqq"}, {79, "eeeeeeee"}, {88, "-"}, {97, "."},
                                              {106, "+.e1"}, {115, "inf"}, {121, "nan"}})},
  };
  for (const BlankLikeCase& c : cases) EXPECT_EQ(EncodeCometRecord(BuildCometRecord(c.line)), expected) << c.what;
}

struct NameCase {
  const char* what;
  std::string line;
  std::string field;  // the 40 bytes expected
};

std::string Padded(std::string name) {
  name.resize(kCometNameFieldSize, '\0');
  return name;
}

TEST(CometRecord, NameRule) {
  const std::string letters47 = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstu";
  const NameCase cases[] = {
      {"39 characters end with one zero byte", letters47.substr(0, 39) + "\n", Padded(letters47.substr(0, 39))},
      {"40 characters fill the field", letters47.substr(0, 40) + "\n", letters47.substr(0, 40)},
      {"47 characters are cut to 40", letters47 + "2000\n", letters47.substr(0, 40)},
      {"blanks around the name are dropped", "   C/1995 O1 Hale-Bopp   \t\n", Padded("C/1995 O1 Hale-Bopp")},
      {"inner blanks stay", "P/2010 A2  (LINEAR)\n", Padded("P/2010 A2  (LINEAR)")},
      {"bytes are not converted", "C/2020 F3 N\xE9owise\n", Padded("C/2020 F3 N\xE9owise")},
      {"leading blanks do not count towards the 40 bytes",
       std::string(5, ' ') + letters47.substr(0, 38) + "    \n", Padded(letters47.substr(0, 38))},
  };
  for (const NameCase& c : cases) {
    const CometRecord record = BuildCometRecord(c.line);
    EXPECT_EQ(std::string(record.name, kCometNameFieldSize), c.field) << c.what;
  }
  EXPECT_EQ(CometName("   C/1995 O1 Hale-Bopp   \n"), "C/1995 O1 Hale-Bopp");
  EXPECT_EQ(CometName(letters47 + "2000\n"), letters47);
}

struct AxisCase {
  const char* q;
  const char* e;
  std::uint64_t expected;  // bit pattern of the stored value
};

TEST(CometRecord, SemiMajorAxisReplacesQWhenTheOrbitIsClosed) {
  const AxisCase cases[] = {
      {"1", "0.5", 0x4000000000000000},   // 2.0
      {"1", "1", 0x3FF0000000000000},     // parabola: q stays 1.0
      {"1", "1.2", 0x3FF0000000000000},   // hyperbola: q stays
      {"1", "-0.5", 0x3FE5555555555555},  // 1 / 1.5
      {"3", "", 0x4008000000000000},      // e blank reads 0: 3 / 1
      {"", "0.5", 0x0000000000000000},    // 0 / 0.5
  };
  for (const AxisCase& c : cases) {
    const CometRecord record = BuildCometRecord(Line({{64, c.q}, {79, c.e}}));
    EXPECT_EQ(DoubleBits(record.qOrSemiMajorAxis), c.expected) << "q " << c.q << " e " << c.e;
  }
}

struct WideQCase {
  const char* what;
  std::string line;
  double stored;  // q, or q / (1 - e)
};

// The publisher right-aligns q on column 71: a q of 10 au or more begins in
// column 63, which then holds its tens digit.
TEST(CometRecord, QOfTenAuOrMoreBeginsInColumn63) {
  const std::string published =
      "C/2019 E3 ATLAS                                2023 11 12.7428 10.355534       0.990124 280.3084 347.0307  "
      "84.0673   2.5   4.0\n";
  const WideQCase cases[] = {
      {"a line of a published file", published, 10.355534 / (1.0 - 0.990124)},
      {"167P/CINEOS", Line({{63, "11.746286"}, {79, "0.273293"}}), 11.746286 / (1.0 - 0.273293)},
      {"C/2014 UN271, hyperbolic: q as it stands", Line({{63, "10.960072"}, {79, "1.004229"}}), 10.960072},
      {"the number rule as for any field: 1 0.355534 reads 1", Line({{63, "1 0.355534"}, {79, "     1.5"}}), 1.0},
      {"the line ends after the digit in column 63", Line({{63, "7"}}).substr(0, 64), 7.0},
      {"a point in column 63 is no digit", Line({{63, ".35553400"}, {79, "     1.5"}}), 35553400.0},
      {"a minus sign in column 63 is no digit", Line({{63, "-10.35553"}, {79, "     1.5"}}), 10.35553},
      {"column 62 stays unread", Line({{62, "1 0.355534"}, {79, "     1.5"}}), 0.355534},
      {"a line that ends before column 63", Line({{47, "2023 11 12.7428"}}).substr(0, 63), 0.0},
  };
  for (const WideQCase& c : cases) {
    EXPECT_EQ(DoubleBits(BuildCometRecord(c.line).qOrSemiMajorAxis), DoubleBits(c.stored)) << c.what;
  }
  // The double that q / (1 - e) gives, as the program that loads velorin.bin
  // reads it.
  EXPECT_EQ(BuildCometRecord(published).qOrSemiMajorAxis, 1048.5554880518434);
}

struct ShortLineCase {
  const char* what;
  std::string line;
  double q;
  double e;
};

TEST(CometRecord, ShortLinesReadWhatIsThere) {
  const ShortLineCase cases[] = {
      {"line ends before q", Line({{64, "     2.5"}}).substr(0, 60) + "\n", 0.0, 0.0},
      {"line ends inside q", Line({{64, "  2.7512"}}).substr(0, 69) + "\n", 2.7, 0.0},
      {"line ends inside q without a line feed", Line({{64, "  2.7512"}}).substr(0, 69), 2.7, 0.0},
      {"line ends inside e", Line({{64, "     1.5"}, {79, "  1.0001"}}).substr(0, 83), 1.5, 1.0},  // e = 1: q stays
      {"field text 1.5x reads 1.5", Line({{64, "1.5x"}, {79, "1.5x"}}), 1.5, 1.5},
  };
  for (const ShortLineCase& c : cases) {
    const CometRecord record = BuildCometRecord(c.line);
    EXPECT_EQ(record.qOrSemiMajorAxis, c.q) << c.what;
    EXPECT_EQ(record.eccentricity, c.e) << c.what;
    EXPECT_EQ(record.col121Value, 0.0) << c.what;
  }
}

struct TimeOfDayCase {
  const char* what;
  double f;
  double hour;
  double minute;
  double second;  // compared within 1e-9: kept with its fraction
};

TEST(CometRecord, TimeOfDayFromTheDayFraction) {
  const TimeOfDayCase cases[] = {
      {".5", 0.5, 12, 0, 0},
      {".1234 (2:57:41.76)", 0.1234, 2, 57, 41.76},
      {".9999 (23:59:51.36)", 0.9999, 23, 59, 51.36},
      {"blank", 0.0, 0, 0, 0},
      {"negative", -0.25, -6, 0, 0},
      // Truncation through a 32-bit integer at the ends of its range.
      {"f * 24 = 2^31 - 0.5", 89478485.3125, 2147483647, 30, 0},
      {"f * 24 = -2^31 - 0.25", -89478485.34375, -2147483648.0, -15, 0},
      {"f * 24 = 2^31: out of range", 89478485.33333333, 0, 0, 0},
      {"f * 24 = -2^31", -89478485.33333333, -2147483648.0, 0, 0},
      {"f * 24 = 2^31 + 1: out of range", 89478485.375, 0, 0, 0},
      {"f * 24 = -2^31 - 1: out of range", -89478485.375, 0, 0, 0},
      {"1e10: out of range", 1e10, 0, 0, 0},
      {"infinity", std::numeric_limits<double>::infinity(), 0, 0, 0},
      {"NaN", std::numeric_limits<double>::quiet_NaN(), 0, 0, 0},
  };
  for (const TimeOfDayCase& c : cases) {
    CalendarDate date{7, 7, 7, 1, 1, 2000};
    SetTimeOfDay(c.f, date);
    EXPECT_EQ(date.hour, c.hour) << c.what;
    EXPECT_EQ(date.minute, c.minute) << c.what;
    EXPECT_NEAR(date.second, c.second, 1e-9) << c.what;
    EXPECT_EQ(date.day, 1.0) << c.what;
  }
}

struct PerihelionCase {
  const char* what;
  const char* fraction;  // columns 57-61
  std::uint64_t expected;
};

TEST(CometRecord, PerihelionJulianDay) {
  const PerihelionCase cases[] = {
      {"2000-01-01.5 is the epoch", ".5", kEpochPattern},
      {"blank fraction: midnight", "", 0x4142B42C40000000},             // 2451544.5
      {"fraction with exponent out of range: the day is kept", ".1e10", 0x4142B42C40000000},
      {"column 62 is not part of the fraction", ".25009", 0x4142B42C60000000},  // 2451544.75
      // Day "01" and fraction "1": one day more. Were column 57 part of the
      // day, the day would read 11.
      {"column 57 belongs to the fraction", "1", 0x4142B42CC0000000},  // 2451545.5
  };
  for (const PerihelionCase& c : cases) {
    const CometRecord record = BuildCometRecord(Line({{47, "2000"}, {52, "01"}, {55, "01"}, {57, c.fraction}}));
    EXPECT_EQ(DoubleBits(record.perihelionJd), c.expected) << c.what;
  }
}

// Lines like those of the element file, with every number right-aligned in
// its column, and now and then a field of another shape, a short line, a
// stray character or a q of 10 au or more: the record must hold in every
// field what ColumnNumber reads from its columns, whichever way the line was
// read, and the bytes
// written straight to a buffer must be those of EncodeCometRecord.
TEST(CometRecord, EveryFieldIsWhatColumnNumberReads) {
  struct Column {
    std::size_t first;
    std::size_t count;
    int fractionDigits;  // -1: the day fraction, ".dddd"
  };
  const Column columns[] = {{47, 4, 0},  {52, 2, 0},  {55, 2, 0},  {57, 5, -1}, {64, 8, 6},  {79, 8, 6},
                            {88, 8, 4},  {97, 8, 4},  {106, 8, 4}, {115, 5, 1}, {121, 5, 1}};
  std::mt19937 random(1997);
  const auto below = [&](unsigned n) { return std::uniform_int_distribution<unsigned>(0, n - 1)(random); };
  const std::string strays = std::string("e+-.\t x5\xE9", 9);
  CometRecordBuilder builder;
  // The builder takes the Julian Day's floors with the processor's rounding
  // instruction where it has one: the same bytes without it.
  CometRecordBuilder withoutRoundInstruction(CometRecordBuilder::Floors::kWithoutRoundInstruction);
  for (int i = 0; i < 20000; ++i) {
    std::string line = Line({{0, "C/1995 O1 Hale-Bopp"}});
    line.pop_back();
    for (const Column& column : columns) {
      char text[32];
      const double value = (static_cast<double>(below(2000000)) - 200000.0) / 1000.0;
      if (column.fractionDigits < 0) {
        std::snprintf(text, sizeof text, ".%04u", below(10000));
      } else {
        std::snprintf(text, sizeof text, "%*.*f", static_cast<int>(column.count), column.fractionDigits,
                      column.fractionDigits == 0 ? std::fabs(value) : value);
      }
      std::string field(text);
      if (field.size() > column.count) field = field.substr(field.size() - column.count);
      if (below(2) == 0) field[0] = ' ';  // a digit or sign cut off
      line.replace(column.first, column.count, field);
    }
    switch (below(8)) {
      case 0: line[columns[below(11)].first + below(4)] = strays[below(static_cast<unsigned>(strays.size()))]; break;
      case 1: line.resize(below(static_cast<unsigned>(line.size()) + 1)); break;
      case 2: line += "    "; break;
      case 3: line[63] = static_cast<char>('0' + below(10)); break;  // q of 10 au or more
      default: break;
    }
    if (below(3) != 0) line += '\n';

    const CometRecord record = BuildCometRecord(line);
    const double read[] = {record.col88Value, record.col97Value, record.col106Value, record.col115Value,
                           record.col121Value, record.eccentricity};
    const std::size_t readFirst[] = {88, 97, 106, 115, 121, 79};
    for (std::size_t f = 0; f < 6; ++f) {
      const std::size_t count = readFirst[f] >= 115 ? 5 : 8;
      ASSERT_EQ(DoubleBits(read[f]), DoubleBits(ColumnNumber(line, readFirst[f], count)))
          << "column " << readFirst[f] << " of \"" << line << "\"";
    }
    const bool wideQ = line.size() > 63 && line[63] >= '0' && line[63] <= '9';
    const double q = wideQ ? ColumnNumber(line, 63, 9) : ColumnNumber(line, 64, 8);
    const double e = record.eccentricity;
    ASSERT_EQ(DoubleBits(record.qOrSemiMajorAxis), DoubleBits(e < 1.0 ? q / (1.0 - e) : q)) << line;
    CalendarDate date;
    date.year = ColumnNumber(line, 47, 4);
    date.month = ColumnNumber(line, 52, 2);
    date.day = ColumnNumber(line, 55, 2);
    SetTimeOfDay(ColumnNumber(line, 57, 5), date);
    ASSERT_EQ(DoubleBits(record.perihelionJd), DoubleBits(ComputeJulianDay(date))) << line;

    CometRecordBytes bytes;
    CometRecordBuilder().BuildBytes(line, bytes.data());
    ASSERT_EQ(bytes, EncodeCometRecord(record)) << line;
    // The builder of a whole file keeps what it learnt from earlier lines.
    builder.BuildBytes(line, bytes.data());
    ASSERT_EQ(bytes, EncodeCometRecord(record)) << line;
    withoutRoundInstruction.BuildBytes(line, bytes.data());
    ASSERT_EQ(bytes, EncodeCometRecord(record)) << "without the rounding instruction: " << line;
  }
}

// The name field of any line is its name cut to 40 bytes and zero-filled,
// whatever the characters around and inside it and the line's length.
TEST(CometRecord, NameFieldOfAnyLine) {
  const std::string alphabet = std::string("Ab1/ \t\r\n\v\f\xE9-\0", 13);
  std::mt19937 random(40);
  const auto below = [&](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(random); };
  for (int i = 0; i < 20000; ++i) {
    std::string line(below(70), ' ');
    for (char& c : line) c = below(3) == 0 ? ' ' : alphabet[below(alphabet.size())];
    std::string expected(CometName(line).substr(0, kCometNameFieldSize));
    expected.resize(kCometNameFieldSize, '\0');
    const CometRecord record = BuildCometRecord(line);
    ASSERT_EQ(std::string(record.name, kCometNameFieldSize), expected) << "\"" << line << "\"";
  }
}

}  // namespace
}  // namespace velorin
