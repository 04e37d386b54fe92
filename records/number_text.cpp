#include "number_text.h"

#include <charconv>
#include <cmath>
#include <cstring>

namespace velorin {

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

}  // namespace velorin
