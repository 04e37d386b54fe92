#pragma once

// Building the program's texts: printf into a string, French counts, and
// columns padded to a width.
//
// The program's own texts are UTF-8 natively and Windows-1252 in the Windows
// build (the compiler converts the literals), so a letter such as "é" is two
// bytes in one build and one in the other; TextWidth counts letters.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#if defined(__MINGW_PRINTF_FORMAT)
#define VELORIN_PRINTF_FORMAT __MINGW_PRINTF_FORMAT
#else
#define VELORIN_PRINTF_FORMAT printf
#endif

namespace velorin {

// The text that std::printf would write for `format` and its arguments (in
// the C locale, as the program never changes it). Empty when the format
// cannot be applied. Throws nothing but std::bad_alloc.
std::string FormatText(const char* format, ...) __attribute__((format(VELORIN_PRINTF_FORMAT, 1, 2)));

// `count` and the words for it: "0 comète", "1 comète", "2 comètes" (French
// keeps the singular for 0 and 1). Throws nothing but std::bad_alloc.
std::string Counted(std::uint64_t count, const char* singular, const char* plural);

// The number of letters of `text`, one of the program's own texts: its
// UTF-8 characters natively, its bytes in the Windows build. Never throws.
std::size_t TextWidth(std::string_view text) noexcept;

enum class Alignment { Left, Right };

// Appends `text` to `out`, padded with blanks to `width` letters (TextWidth)
// on the side that `alignment` leaves free; a wider text is appended whole.
// Throws nothing but std::bad_alloc.
void AppendPadded(std::string& out, std::string_view text, std::size_t width, Alignment alignment);

}  // namespace velorin
