#include "number_text.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace velorin {

namespace {

constexpr double kLargestFixedMagnitude = 1.0e12;

}  // namespace

NumberText ShortestNumberText(double value) noexcept {
  NumberText result{};
  if (std::isnan(value)) {
    // One spelling: the sign and payload of a NaN mean nothing to a reader.
    std::memcpy(result.text, "nan", 3);
    result.length = 3;
    return result;
  }
  // The capacity holds every double's shortest form, so this cannot fail.
  const std::to_chars_result written = std::to_chars(result.text, result.text + kNumberTextCapacity, value);
  result.length = written.ec == std::errc() ? static_cast<std::size_t>(written.ptr - result.text) : 0;
  return result;
}

NumberText TableNumberText(double value) noexcept {
  NumberText result{};
  const char* format = std::isfinite(value) && std::fabs(value) < kLargestFixedMagnitude ? "%.6f" : "%.6e";
  const int length = std::snprintf(result.text, sizeof result.text, format, value);
  // Below 1e12 the fixed form has at most 20 characters; the exponent form
  // at most 14 ("-1.000000e+308").
  result.length = length > 0 && static_cast<std::size_t>(length) < sizeof result.text
                      ? static_cast<std::size_t>(length)
                      : 0;
  return result;
}

}  // namespace velorin
