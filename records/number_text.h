#pragma once

// The numbers of a record as text: the shortest form that reads back as the
// same double (CSV, --diff) and the fixed form of the table (--dump).

#include <cstddef>
#include <string_view>

namespace velorin {

// Room for the longest text of either form ("-2.2250738585072014e-308",
// "-999999999999.999878"). Neither allocates.
constexpr std::size_t kNumberTextCapacity = 32;

struct NumberText {
  char text[kNumberTextCapacity];
  std::size_t length;
  std::string_view View() const noexcept { return std::string_view(text, length); }
};

// The shortest decimal text that reads back as exactly `value`
// (std::to_chars, C locale's full stop, an exponent where it is shorter):
// "0.1", "-0", "5e-324", "1e+300". Infinities are "inf" and "-inf", and every
// NaN, whatever its sign and payload, is "nan". Never fails or allocates.
NumberText ShortestNumberText(double value) noexcept;

// The table's form: the C locale's fixed notation with six decimals
// ("%.6f"), or "%.6e" from 1e12 in magnitude on and for infinities and NaN,
// so that huge values stay short. Never fails or allocates.
NumberText TableNumberText(double value) noexcept;

}  // namespace velorin
