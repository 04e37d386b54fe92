#include "columns.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <ostream>
#include <random>
#include <string>

namespace velorin {
namespace {

std::uint64_t Bits(double value) {
  std::uint64_t bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

struct ColumnTextCase {
  std::string_view line;
  std::size_t first;
  std::size_t count;
  std::string_view expected;
};

TEST(ColumnText, CutsTheFieldAndTrimsItsEnds) {
  const ColumnTextCase cases[] = {
      {"  abc  ", 0, 7, "abc"},
      {"a b  c", 0, 6, "a b  c"},          // inner blanks stay
      {"abcdef", 2, 10, "cdef"},           // cut at the end of the line
      {"abcdef", 2, 2, "cd"},
      {"abc", 3, 2, ""},                   // first column at the end
      {"abc", 10, 2, ""},                  // and beyond it
      {"abc", 0, 0, ""},
      {" 12.5\n", 0, 10, "12.5"},          // the line feed is part of the line, and trimmed
      {"\t\v\f\r x \r\n", 0, 10, "x"},    // the six whitespace characters
      {"\xA0x\xA0", 0, 3, "\xA0x\xA0"},    // a no-break space (Windows-1252) is no whitespace
      {std::string_view("ab\0cd", 5), 0, 5, std::string_view("ab\0cd", 5)},  // NULs are the reader's business
  };
  for (const ColumnTextCase& c : cases) {
    EXPECT_EQ(ColumnText(c.line, c.first, c.count), c.expected)
        << "line \"" << c.line << "\" first " << c.first << " count " << c.count;
  }
}

// The names go to memcpy and fwrite, which must never be given a null
// pointer, not even with a length of 0: an empty text points somewhere too.
TEST(ColumnText, EmptyTextsHaveADataPointer) {
  const ColumnTextCase cases[] = {
      {std::string_view(), 0, 47, ""},  // a line that began with NUL, as a view of nothing
      {"", 0, 47, ""},
      {"abc", 3, 2, ""},
      {"abc", 10, 2, ""},
      {"abc", 0, 0, ""},
      {" \t\r\n", 0, 47, ""},
  };
  for (const ColumnTextCase& c : cases) {
    const std::string_view text = ColumnText(c.line, c.first, c.count);
    EXPECT_TRUE(text.empty()) << "line \"" << c.line << "\" first " << c.first;
    EXPECT_NE(text.data(), nullptr) << "line \"" << c.line << "\" first " << c.first;
  }
}

TEST(ColumnText, WhitespaceIsExactlySixCharacters) {
  for (int c = 0; c < 256; ++c) {
    const bool expected = c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
    EXPECT_EQ(IsColumnWhitespace(static_cast<char>(c)), expected) << "character " << c;
  }
}

struct NumberCase {
  const char* text;
  double expected;
  std::size_t length;
};

std::ostream& operator<<(std::ostream& out, const NumberCase& c) { return out << '"' << c.text << '"'; }

constexpr double kInf = std::numeric_limits<double>::infinity();

const NumberCase kNumberCases[] = {
    {"", 0.0, 0},
    {"5", 5.0, 1},
    {"+5", 5.0, 2},
    {"-5", -5.0, 2},
    {".5", 0.5, 2},
    {"-.5", -0.5, 3},
    {"5.", 5.0, 2},
    {"5.e-1", 0.5, 5},
    {".5e1", 5.0, 4},
    {"1E-3", 0.001, 4},
    {"1e+2", 100.0, 4},
    {"007", 7.0, 3},
    {"000.000", 0.0, 7},
    {"-0", -0.0, 2},
    {"-0.0e5", -0.0, 6},
    // Not numbers: nothing is read.
    {".", 0.0, 0},
    {"-", 0.0, 0},
    {"+", 0.0, 0},
    {"-.", 0.0, 0},
    {"+.e1", 0.0, 0},
    {"--5", 0.0, 0},
    {"+-5", 0.0, 0},
    {"e5", 0.0, 0},
    {" 5", 0.0, 0},  // fields reach the parser trimmed
    {"inf", 0.0, 0},
    {"-inf", 0.0, 0},
    {"infinity", 0.0, 0},
    {"nan", 0.0, 0},
    {"abc", 0.0, 0},
    // The number ends where the grammar ends.
    {"1e", 1.0, 1},
    {"1e+", 1.0, 1},
    {"1.5e+", 1.5, 3},
    {"1.5e-x", 1.5, 3},
    {"1.5x", 1.5, 3},
    {"1,5", 1.0, 1},
    {"0x1A", 0.0, 1},
    {"1.2.3", 1.2, 3},
    {"12 34", 12.0, 2},
    // Correct rounding where a careless conversion goes wrong.
    {"9007199254740993", 9007199254740992.0, 16},  // halfway, ties to even
    {"9007199254740993.00000000000000000000001", 9007199254740994.0, 40},
    {"1.00000000000000011102230246251565404236316680908203125", 1.0, 55},  // 1 + 2^-53, a tie
    {"1.000000000000000111022302462515654042363166809082031250001", 0x1.0000000000001p0, 59},
    {"0.1", 0x1.999999999999ap-4, 3},
    // Where one exact division or multiplication suffices and where not.
    {"999999999999999", 999999999999999.0, 15},            // 15 digits: one exact conversion
    {"-999999999999999e-22", -999999999999999e-22, 20},     // and one division by 10^22
    {"999999999999999e-23", 999999999999999e-23, 19},       // 10^23 is no double
    {"9007199254740991", 9007199254740991.0, 16},           // 2^53 - 1
    {"9007199254740992", 9007199254740992.0, 16},           // 2^53
    {"1234567890123456789", 1234567890123456789.0, 19},     // rounded: 1234567890123456768
    {"12345678901234567890", 12345678901234567890.0, 20},
    {"123456789012345e7", 1234567890123450000000.0, 17},   // 15 digits, 10^7
    {"1234567890123456e7", 12345678901234560000000.0, 18},  // 16 digits
    {"0.000000000000000000001", 1e-21, 23},                 // leading zeros count as digits
    {"1e22", 1e22, 4},
    {"1e23", 0x1.52d02c7e14af6p+76, 4},  // 10^23 is no double: 9.999999999999999e22
    {"1e-22", 1e-22, 5},
    {"1e-23", 1e-23, 5},
    {"-0e-400", -0.0, 7},
    {"2.2250738585072011e-308", 0x0.fffffffffffffp-1022, 23},  // largest subnormal
    {"1.7976931348623158e308", 0x1.fffffffffffffp1023, 22},
    // Out of range.
    {"1.7976931348623159e308", kInf, 22},
    {"1e400", kInf, 5},
    {"-1e400", -kInf, 6},
    {"10000e305", kInf, 9},
    {"0.00001e313", 1e308, 11},
    {"1e99999999999999999999999", kInf, 25},
    {"0e99999999999999999999999", 0.0, 25},
    {"000000000000000000001e400", kInf, 25},
    {"4.9e-324", 0x1p-1074, 8},  // smallest subnormal
    {"-4.9e-324", -0x1p-1074, 9},
    {"3e-324", 0x1p-1074, 6},
    {"2.4703282292062328e-324", 0x1p-1074, 23},  // just above half of it
    {"2.4703282292062327e-324", 0.0, 23},        // just below: rounds to 0
    {"2e-324", 0.0, 6},
    {"-2e-324", -0.0, 7},
    {"1e-400", 0.0, 6},
    {"-1e-400", -0.0, 7},
    {"100000e-330", 0.0, 11},
    {"1e-99999999999999999999999", 0.0, 26},
    {"1e-320", 0x0.00000000007e8p-1022, 6},
};

class NumberGrammarTest : public ::testing::TestWithParam<NumberCase> {};

TEST_P(NumberGrammarTest, ReadsTheLongestNumberPrefix) {
  const NumberCase& c = GetParam();
  const LeadingNumber number = ScanLeadingNumber(c.text);
  EXPECT_EQ(Bits(number.value), Bits(c.expected))
      << "got " << std::hexfloat << number.value << ", expected " << c.expected;
  EXPECT_EQ(number.length, c.length);
  EXPECT_EQ(Bits(ParseLeadingNumber(c.text)), Bits(c.expected));
  // The same text as a field between other columns reads the same.
  if (c.text[0] != ' ') {
    const std::string line = std::string("ab") + c.text + "  7\n";
    EXPECT_EQ(Bits(ColumnNumber(line, 2, std::strlen(c.text) + 2)), Bits(c.expected)) << "as a field";
  }
}

INSTANTIATE_TEST_SUITE_P(Texts, NumberGrammarTest, ::testing::ValuesIn(kNumberCases));

TEST(ColumnNumber, ReadsTheTrimmedField) {
  EXPECT_EQ(ColumnNumber("xx  12.5  yy", 2, 8), 12.5);
  EXPECT_EQ(ColumnNumber("xx  12.5", 4, 3), 12.0);  // the field ends inside the number
  EXPECT_EQ(ColumnNumber("xx  12.5", 20, 3), 0.0);  // the line ends before the field
  EXPECT_EQ(ColumnNumber("xx      yy", 2, 6), 0.0);  // blank
}

struct FieldCase {
  std::string field;  // the whole field, `count` characters
  double expected;
};

std::ostream& operator<<(std::ostream& out, const FieldCase& c) { return out << '"' << c.field << '"'; }

// Fields as the element file holds them, right-aligned, which ColumnNumber
// reads eight characters at a time, and fields next to that shape, which it
// must read as any other text.
const FieldCase kFieldCases[] = {
    {"    2028", 2028.0},
    {"12345678", 12345678.0},  // eight digits, no room for anything else
    {"99999999", 99999999.0},
    {"00000001", 1.0},
    {"-9999999", -9999999.0},
    {"+1234567", 1234567.0},
    {".0000001", 0.0000001},  // the smallest power, 10^-7
    {"1234567.", 1234567.0},  // trailing point
    {"0.000001", 0.000001},
    {"3.151830", 3.15183},
    {" 99.4974", 99.4974},
    {"     .25", 0.25},
    {" -2.0", -2.0},
    {"   -.5", -0.5},
    {"    +.5", 0.5},
    {"      -0", -0.0},
    {"   -0.00", -0.0},
    {"      0.", 0.0},
    {"        ", 0.0},  // blank
    {"       .", 0.0},  // a point, a sign: no number
    {"       -", 0.0},
    {"      -.", 0.0},
    {"    --5", 0.0},
    {"    -+5", 0.0},
    {"    - 5", 0.0},
    {"    -.-5", 0.0},
    {"  ..5", 0.0},
    {" 1.2.3", 1.2},  // two points: the number ends at the second
    {"  1..2", 1.0},
    {"  0 5", 0.0},  // a digit before a blank: the number ends there
    {" 1 2", 1.0},
    {" 5-", 5.0},  // text after the number
    {"5 ", 5.0},
    {"   5 ", 5.0},
    {"  1.5x", 1.5},
    {"   1,5", 1.0},
    {"    1e5", 1e5},  // an exponent
    {"  1E-2", 0.01},
    {"    5e", 5.0},
    {"  .5e1", 5.0},
    {" 0x1A", 0.0},
    {"\t5", 5.0},  // whitespace other than blanks before the number
    {"  \v-3.5", -3.5},
    {" \r 7", 7.0},
    {"5\t", 5.0},
    {"  \xB5" "5", 0.0},  // a byte above 0x7F is no whitespace
    {"  :5", 0.0},        // ':' follows '9'
    {"  /5", 0.0},        // '/' precedes '0'
    {std::string(" 5\0" "7", 4), 5.0},
    {std::string("  \0" "7", 4), 0.0},
};

class FieldTest : public ::testing::TestWithParam<FieldCase> {};

TEST_P(FieldTest, ReadsAsItsTrimmedText) {
  const FieldCase& c = GetParam();
  // Digits before the field and after it: the eight characters before the
  // field's end include some of the line before it, and a field read one
  // column too wide reads another number.
  const std::string before = "9876543210";
  const std::size_t first = before.size();
  const std::size_t count = c.field.size();
  for (const std::string& after : {std::string("7 1.5\n"), std::string("\n"), std::string()}) {
    const std::string line = before + c.field + after;
    EXPECT_EQ(Bits(ColumnNumber(line, first, count)), Bits(c.expected))
        << "got " << ColumnNumber(line, first, count) << " with \"" << after << "\" after the field";
    EXPECT_EQ(Bits(ParseLeadingNumber(ColumnText(line, first, count))), Bits(c.expected));
  }
}

INSTANTIATE_TEST_SUITE_P(Fields, FieldTest, ::testing::ValuesIn(kFieldCases));

// Random fields of up to eight characters, mostly of the usual shape and
// mostly near it: ColumnNumber must read each exactly as the number at the
// start of ColumnText, wherever the field lies in the line (from column 0,
// where fewer than eight characters come before the field's end) and
// wherever the line ends (inside the field too).
TEST(ColumnNumber, ShortFieldsReadAsTheirTrimmedText) {
  std::mt19937 random(20261222);
  const auto below = [&](std::size_t n) {
    return static_cast<std::size_t>(std::uniform_int_distribution<std::uint32_t>(0, static_cast<std::uint32_t>(n - 1))(random));
  };
  const std::string digits = "0123456789";
  const std::string others = std::string(" .+-eE\t\nx,\xB5\0", 12);
  int mismatches = 0;
  for (int i = 0; i < 200000 && mismatches < 20; ++i) {
    const std::size_t count = 1 + below(8);
    // Blanks, perhaps a sign, digits with perhaps a point, right-aligned...
    std::string field(count, ' ');
    std::size_t pos = count;
    const std::size_t digitCount = below(count + 1);
    const std::size_t pointAfter = below(3) == 0 ? count : below(digitCount + 1);
    for (std::size_t d = 0; d < digitCount && pos > 0; ++d) {
      field[--pos] = digits[below(10)];
      if (d + 1 == pointAfter && pos > 0) field[--pos] = '.';
    }
    if (pos > 0 && below(3) == 0) field[--pos] = below(2) == 0 ? '-' : '+';
    // ... then, often, a character or two changed to anything.
    for (std::size_t change = below(3); change > 0; --change) {
      field[below(count)] = below(2) == 0 ? others[below(others.size())] : digits[below(10)];
    }
    std::string line;
    for (std::size_t c = below(12); c > 0; --c) line += digits[below(10)];
    const std::size_t first = line.size();
    line += field;
    if (below(4) == 0) {
      line.resize(first + below(count + 1));  // the line ends in the field
    } else {
      for (std::size_t c = below(3); c > 0; --c) line += digits[below(10)];
    }

    const double reference = ParseLeadingNumber(ColumnText(line, first, count));
    const double value = ColumnNumber(line, first, count);
    if (Bits(value) != Bits(reference)) {
      ++mismatches;
      ADD_FAILURE() << "line \"" << line << "\" first " << first << " count " << count << ": got " << value
                    << ", expected " << reference;
    }
  }
  EXPECT_EQ(mismatches, 0);
}

// Strings of the grammar with the shapes that matter (signs, leading zeros,
// long mantissas, exponents near the ends of the range, dangling exponent
// marks), followed by junk that may or may not continue the number.
class NumberTextGenerator {
 public:
  explicit NumberTextGenerator(std::uint32_t seed) : m_random(seed) {}

  std::string Next() {
    std::string text = Sign();
    bool hasDigits = true;
    if (Chance(8)) {
      text += RoundTripText();
    } else {
      const int integerDigits = DigitCount();
      const bool point = Chance(2);
      const int fractionDigits = point ? DigitCount() : 0;
      if (Chance(6)) text.append(Below(30), '0');
      AppendDigits(text, integerDigits);
      if (point) text += '.';
      if (point && Chance(6)) text.append(Below(30), '0');
      AppendDigits(text, fractionDigits);
      hasDigits = text.find_first_of("0123456789") != std::string::npos;
      if (Chance(2)) AppendExponent(text);
    }
    // No 'x' or 'X': strtod would read "0x..." as hexadecimal. Where no digit
    // has come yet, no letters (strtod would take "inf" or "nan") and no
    // blank (strtod skips leading whitespace).
    const char* junkSet = hasDigits ? "0123456789.eE+- ,;abfinINFAN" : "0123456789.eE+-,;";
    const int junk = static_cast<int>(Below(4));
    for (int i = 0; i < junk; ++i) text += Pick(junkSet);
    return text;
  }

 private:
  bool Chance(std::uint32_t oneIn) { return Below(oneIn) == 0; }
  std::uint32_t Below(std::uint32_t n) { return std::uniform_int_distribution<std::uint32_t>(0, n - 1)(m_random); }
  char Pick(const char* set) { return set[Below(static_cast<std::uint32_t>(std::strlen(set)))]; }
  std::string Sign() {
    switch (Below(4)) {
      case 0: return "+";
      case 1: return "-";
      default: return "";
    }
  }

  int DigitCount() {
    switch (Below(8)) {
      case 0: return 0;
      case 1: return static_cast<int>(Below(400));  // far beyond 17 significant digits
      default: return static_cast<int>(Below(20));
    }
  }

  void AppendDigits(std::string& text, int count) {
    for (int i = 0; i < count; ++i) text += static_cast<char>('0' + Below(10));
  }

  void AppendExponent(std::string& text) {
    text += Pick("eE");
    text += Sign();
    switch (Below(6)) {
      case 0: break;  // no digits: not part of the number
      case 1: text += std::to_string(280 + Below(60)); break;  // near overflow / underflow
      case 2: text += std::to_string(Below(100000)); break;
      case 3: text += std::string(Below(3) + 1, '0') + std::to_string(Below(400)); break;
      default: text += std::to_string(Below(30)); break;
    }
  }

  // A random double written with 17 to 40 significant digits: near ties and
  // values at the subnormal and overflow ends.
  std::string RoundTripText() {
    std::uint64_t bits = (std::uint64_t{m_random()} << 32) | m_random();
    bits &= ~(std::uint64_t{1} << 63);
    double value = 0.0;
    std::memcpy(&value, &bits, sizeof value);
    if (value != value || value == std::numeric_limits<double>::infinity()) value = 1.5;
    char buffer[128];
    std::snprintf(buffer, sizeof buffer, "%.*e", static_cast<int>(16 + Below(24)), value);
    return buffer;
  }

  std::mt19937 m_random;
};

TEST(NumberGrammar, AgreesWithGlibcStrtodBitForBit) {
#ifdef _WIN32
  GTEST_SKIP() << "the Windows C library's strtod is no reference for correct rounding";
#else
  constexpr int kCases = 200000;
  NumberTextGenerator generator(20240611);
  int mismatches = 0;
  for (int i = 0; i < kCases && mismatches < 20; ++i) {
    const std::string text = generator.Next();
    char* end = nullptr;
    errno = 0;
    const double reference = std::strtod(text.c_str(), &end);
    const std::size_t referenceLength = static_cast<std::size_t>(end - text.c_str());
    const LeadingNumber number = ScanLeadingNumber(text);
    if (Bits(number.value) != Bits(reference) || number.length != referenceLength) {
      ++mismatches;
      ADD_FAILURE() << '"' << text << "\": got " << std::hexfloat << number.value << " length "
                    << number.length << ", strtod " << reference << " length " << referenceLength;
    }
  }
  EXPECT_EQ(mismatches, 0);
#endif
}

}  // namespace
}  // namespace velorin
