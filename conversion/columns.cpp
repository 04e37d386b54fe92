#include "columns.h"

#include <charconv>
#include <cstdint>
#include <limits>
#include <system_error>

namespace velorin {

namespace {

bool IsDigit(char c) noexcept { return c >= '0' && c <= '9'; }

const char* SkipDigits(const char* p, const char* end) noexcept {
  while (p != end && IsDigit(*p)) ++p;
  return p;
}

// End of the longest prefix of [begin, end) that fits the number grammar, or
// `begin` when there is none.
const char* NumberEnd(const char* begin, const char* end) noexcept {
  const char* p = begin;
  if (p != end && (*p == '+' || *p == '-')) ++p;
  const char* integerEnd = SkipDigits(p, end);
  bool hasDigits = integerEnd != p;
  p = integerEnd;
  if (p != end && *p == '.') {
    const char* fractionEnd = SkipDigits(p + 1, end);
    hasDigits = hasDigits || fractionEnd != p + 1;
    p = fractionEnd;
  }
  // A sign or a "." without a digit on either side is no number.
  if (!hasDigits) return begin;
  if (p != end && (*p == 'e' || *p == 'E')) {
    const char* q = p + 1;
    if (q != end && (*q == '+' || *q == '-')) ++q;
    const char* exponentEnd = SkipDigits(q, end);
    if (exponentEnd != q) p = exponentEnd;  // "1e" and "1e+" read as 1
  }
  return p;
}

// Decimal power of the first non-zero digit of a number that fits the
// grammar (saturated far beyond the double range). Only called when the
// value is out of range, so it has at least one non-zero digit.
std::int64_t LeadingDigitPower(const char* begin, const char* end) noexcept {
  constexpr std::int64_t kSaturation = std::int64_t{1} << 40;
  const char* p = begin;
  if (*p == '+' || *p == '-') ++p;
  // Power of ten of the digit looked at, before the exponent is applied.
  std::int64_t position = static_cast<std::int64_t>(SkipDigits(p, end) - p) - 1;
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

}  // namespace

bool IsColumnWhitespace(char c) noexcept {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

std::string_view ColumnText(std::string_view line, std::size_t first, std::size_t count) noexcept {
  if (first >= line.size()) return {};
  const std::size_t available = line.size() - first;
  const char* begin = line.data() + first;
  const char* end = begin + (count < available ? count : available);
  while (begin != end && IsColumnWhitespace(*begin)) ++begin;
  while (end != begin && IsColumnWhitespace(end[-1])) --end;
  return std::string_view(begin, static_cast<std::size_t>(end - begin));
}

LeadingNumber ScanLeadingNumber(std::string_view text) noexcept {
  const char* begin = text.data();
  const char* end = NumberEnd(begin, begin + text.size());
  const std::size_t length = static_cast<std::size_t>(end - begin);
  if (length == 0) return {0.0, 0};

  // from_chars takes no '+'; a '-' stays so that "-0" reads as -0.0.
  const char* digits = *begin == '+' ? begin + 1 : begin;
  double value = 0.0;
  const std::from_chars_result result =
      std::from_chars(digits, end, value, std::chars_format::general);
  if (result.ec == std::errc::result_out_of_range) {
    // from_chars leaves the value alone when the rounded result is infinite
    // or zero (non-zero subnormals come back as they are). A number whose
    // first significant digit stands at 10^0 or above cannot be that small.
    const bool negative = *begin == '-';
    if (LeadingDigitPower(begin, end) >= 0) {
      value = negative ? -std::numeric_limits<double>::infinity()
                       : std::numeric_limits<double>::infinity();
    } else {
      value = negative ? -0.0 : 0.0;
    }
  }
  return {value, length};
}

double ParseLeadingNumber(std::string_view text) noexcept { return ScanLeadingNumber(text).value; }

double ColumnNumber(std::string_view line, std::size_t first, std::size_t count) noexcept {
  return ParseLeadingNumber(ColumnText(line, first, count));
}

}  // namespace velorin
