#include "text_format.h"

#include <cstdarg>
#include <cstdio>

namespace velorin {

std::string FormatText(const char* format, ...) {
  std::va_list arguments;
  va_start(arguments, format);
  std::va_list measuring;
  va_copy(measuring, arguments);
  const int length = std::vsnprintf(nullptr, 0, format, measuring);
  va_end(measuring);
  std::string text;
  if (length > 0) {
    // vsnprintf writes the terminating zero too; the string has room for it
    // behind its size.
    text.resize(static_cast<std::size_t>(length));
    if (std::vsnprintf(text.data(), text.size() + 1, format, arguments) != length) text.clear();
  }
  va_end(arguments);
  return text;
}

std::string Counted(std::uint64_t count, const char* singular, const char* plural) {
  return std::to_string(count) + " " + (count > 1 ? plural : singular);
}

std::size_t TextWidth(std::string_view text) noexcept {
#ifdef _WIN32
  return text.size();
#else
  std::size_t letters = 0;
  for (const char c : text) {
    // A UTF-8 continuation byte (10xxxxxx) belongs to the letter before it.
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++letters;
  }
  return letters;
#endif
}

void AppendPadded(std::string& out, std::string_view text, std::size_t width, Alignment alignment) {
  const std::size_t letters = TextWidth(text);
  const std::size_t padding = letters < width ? width - letters : 0;
  if (alignment == Alignment::Right) out.append(padding, ' ');
  out.append(text.data(), text.size());
  if (alignment == Alignment::Left) out.append(padding, ' ');
}

}  // namespace velorin
