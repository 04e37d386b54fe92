#pragma once

// Numbers written so that a program reading them back gets the same double.

#include <cstddef>
#include <string_view>

namespace velorin {

// Room for the longest text ShortestNumberText gives ("-2.2250738585072014e-308").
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

}  // namespace velorin
