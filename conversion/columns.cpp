#include "columns.h"

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <system_error>

#include "lanes.h"

namespace velorin {

namespace {

bool IsDigit(char c) noexcept { return c >= '0' && c <= '9'; }

// Exact powers of ten: each of them is a double without rounding.
constexpr double kExactPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                        1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                        1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
constexpr int kMaxExactPower = 22;
constexpr int kMaxExactDigits = 15;    // below 2^53: the mantissa is an exact double
constexpr int kExponentCap = 1000000;  // far beyond the double range; no int overflow

// What one pass over a number of the grammar finds.
struct ScannedNumber {
  const char* end;         // the number is [begin, end); end == begin: no number
  bool negative;
  bool exact;              // at most kMaxExactDigits digits in all
  std::uint64_t mantissa;  // the digits as an integer, when exact
  int scale;               // power of ten of the mantissa's last digit, when exact
};

// Adds the digits from p on to `mantissa` (wrapping harmlessly when there
// are too many to be exact) and returns where they end.
const char* AccumulateDigits(const char* p, const char* end, std::uint64_t& mantissa) noexcept {
  for (; p != end && IsDigit(*p); ++p) mantissa = mantissa * 10 + static_cast<unsigned>(*p - '0');
  return p;
}

// The longest prefix of [begin, end) that fits the number grammar: optional
// sign, digits with an optional '.', at least one digit, then an exponent
// only when it has a digit ("1e" and "1e+" read as 1).
ScannedNumber ScanNumber(const char* begin, const char* end) noexcept {
  ScannedNumber number{begin, false, false, 0, 0};
  const char* p = begin;
  if (p != end && (*p == '+' || *p == '-')) {
    number.negative = *p == '-';
    ++p;
  }
  const char* integerBegin = p;
  p = AccumulateDigits(p, end, number.mantissa);
  std::size_t digitCount = static_cast<std::size_t>(p - integerBegin);
  std::size_t fractionDigits = 0;
  if (p != end && *p == '.') {
    const char* fractionBegin = p + 1;
    p = AccumulateDigits(fractionBegin, end, number.mantissa);
    fractionDigits = static_cast<std::size_t>(p - fractionBegin);
    digitCount += fractionDigits;
  }
  // A sign or a "." without a digit on either side is no number.
  if (digitCount == 0) return number;
  // Leading zeros count too: a rare long one merely takes the general way.
  number.exact = digitCount <= static_cast<std::size_t>(kMaxExactDigits);
  if (number.exact) number.scale = -static_cast<int>(fractionDigits);
  if (p != end && (*p == 'e' || *p == 'E')) {
    const char* q = p + 1;
    bool negativeExponent = false;
    if (q != end && (*q == '+' || *q == '-')) {
      negativeExponent = *q == '-';
      ++q;
    }
    if (q != end && IsDigit(*q)) {
      int exponent = 0;
      for (; q != end && IsDigit(*q); ++q) {
        if (exponent < kExponentCap) exponent = exponent * 10 + (*q - '0');
      }
      number.scale += negativeExponent ? -exponent : exponent;
      p = q;
    }
  }
  number.end = p;
  return number;
}

// Decimal power of the first non-zero digit of a number that fits the
// grammar (saturated far beyond the double range). Only called when the
// value is out of range, so it has at least one non-zero digit.
std::int64_t LeadingDigitPower(const char* begin, const char* end) noexcept {
  constexpr std::int64_t kSaturation = std::int64_t{1} << 40;
  const char* p = begin;
  if (*p == '+' || *p == '-') ++p;
  // Power of ten of the digit looked at, before the exponent is applied.
  const char* integerEnd = p;
  while (integerEnd != end && IsDigit(*integerEnd)) ++integerEnd;
  std::int64_t position = static_cast<std::int64_t>(integerEnd - p) - 1;
  std::int64_t leading = 0;
  bool found = false;
  for (const char* q = p; q != end && *q != 'e' && *q != 'E'; ++q) {
    if (*q == '.') continue;
    if (*q != '0') {
      leading = position;
      found = true;
      break;
    }
    --position;
  }
  if (!found) return std::numeric_limits<std::int64_t>::min() / 2;
  std::int64_t exponent = 0;
  const char* e = p;
  while (e != end && *e != 'e' && *e != 'E') ++e;
  if (e != end) {
    ++e;
    bool negative = false;
    if (e != end && (*e == '+' || *e == '-')) {
      negative = *e == '-';
      ++e;
    }
    for (; e != end; ++e) {
      if (exponent < kSaturation) exponent = exponent * 10 + (*e - '0');
    }
    if (negative) exponent = -exponent;
  }
  return leading + exponent;
}

// The correctly rounded double of a number that ScanNumber found.
double NumberValue(const char* begin, const ScannedNumber& number) noexcept {
  if (number.exact && number.scale >= -kMaxExactPower && number.scale <= kMaxExactPower) {
    // Mantissa and power of ten are exact doubles, so one division or
    // multiplication rounds once, correctly: every field of the element
    // file takes this way. The product stays below 2^53 * 1e22.
    const double m = static_cast<double>(number.mantissa);
    const double magnitude =
        number.scale < 0 ? m / kExactPowersOfTen[-number.scale] : m * kExactPowersOfTen[number.scale];
    return number.negative ? -magnitude : magnitude;  // "-0" reads as -0.0
  }

  // from_chars takes no '+'.
  const char* digits = *begin == '+' ? begin + 1 : begin;
  double value = 0.0;
  const std::from_chars_result result =
      std::from_chars(digits, number.end, value, std::chars_format::general);
  if (result.ec == std::errc::result_out_of_range) {
    // from_chars leaves the value alone when the rounded result is infinite
    // or zero (non-zero subnormals come back as they are). A number whose
    // first significant digit stands at 10^0 or above cannot be that small.
    if (LeadingDigitPower(begin, number.end) >= 0) {
      value = number.negative ? -std::numeric_limits<double>::infinity()
                              : std::numeric_limits<double>::infinity();
    } else {
      value = number.negative ? -0.0 : 0.0;
    }
  }
  return value;
}

struct WhitespaceTable {
  bool isWhitespace[256] = {};
  constexpr WhitespaceTable() {
    for (const char c : {' ', '\t', '\n', '\v', '\f', '\r'}) isWhitespace[static_cast<unsigned char>(c)] = true;
  }
};
constexpr WhitespaceTable kWhitespace;

}  // namespace

bool IsColumnWhitespace(char c) noexcept { return kWhitespace.isWhitespace[static_cast<unsigned char>(c)]; }

std::string_view ColumnText(std::string_view line, std::size_t first, std::size_t count) noexcept {
  // A default-constructed view has a null data pointer, which memcpy and
  // fwrite must not be given even with a length of 0.
  static constexpr char kNoText[] = "";
  if (first >= line.size()) return std::string_view(kNoText, 0);
  const std::size_t available = line.size() - first;
  const char* begin = line.data() + first;
  const char* end = begin + (count < available ? count : available);
  while (begin != end && IsColumnWhitespace(*begin)) ++begin;
  // A name is followed by many blanks: they are found eight at a time.
  using namespace lanes;
  while (end - begin >= static_cast<std::ptrdiff_t>(kLaneCount)) {
    const Lanes blanks = BlankLanes(LoadLanes(end - kLaneCount));
    if (blanks != kHighBits) {
      end -= LanesAboveHighest(~blanks & kHighBits);
      break;
    }
    end -= kLaneCount;
  }
  while (end != begin && IsColumnWhitespace(end[-1])) --end;  // the other whitespace, short fields
  return std::string_view(begin, static_cast<std::size_t>(end - begin));
}

LeadingNumber ScanLeadingNumber(std::string_view text) noexcept {
  const char* begin = text.data();
  const ScannedNumber number = ScanNumber(begin, begin + text.size());
  if (number.end == begin) return {0.0, 0};
  return {NumberValue(begin, number), static_cast<std::size_t>(number.end - begin)};
}

double ParseLeadingNumber(std::string_view text) noexcept { return ScanLeadingNumber(text).value; }

namespace {

// ColumnNumber for a field of any shape: trims the field's leading
// whitespace and reads the rest. Whitespace is never part of a number, so the
// blanks at the end of the field cannot change the value.
double GeneralColumnNumber(std::string_view line, std::size_t first, std::size_t count) noexcept {
  const char* begin = line.data() + first;
  const std::size_t available = line.size() - first;
  const char* end = begin + (count < available ? count : available);
  while (begin != end && IsColumnWhitespace(*begin)) ++begin;
  return ParseLeadingNumber(std::string_view(begin, static_cast<std::size_t>(end - begin)));
}

}  // namespace

double ColumnNumber(std::string_view line, std::size_t first, std::size_t count) noexcept {
  if (first >= line.size()) return 0.0;
  const std::size_t available = line.size() - first;
  const std::size_t width = count < available ? count : available;
  // Most fields are read from the word of the eight bytes before their end.
  double value = 0.0;
  if (width <= lanes::kLaneCount && first + width >= lanes::kLaneCount &&
      lanes::ReadRightAlignedNumber(lanes::RightAlignedLanes(line.data() + first + width, width), value)) {
    return value;
  }
  return GeneralColumnNumber(line, first, count);
}

}  // namespace velorin
