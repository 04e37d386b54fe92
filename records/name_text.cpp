/*
 * Writes name bytes out along two separate routes, both appending to the caller's string. For
 * display, a path goes through AppendName, which copies the bytes or escapes them one at a time.
 * For UTF-8, each byte is looked up in a constant 256-entry table and its code point encoded in
 * one to three bytes. No state is kept between calls.
 */
#include "name_text.h"

#include <array>
#include <cstddef>

namespace velorin {

namespace {

// Windows-1252 is ISO 8859-1 (the bytes are their own code points) except
// for 0x80-0x9F, where it puts these characters. The five undefined bytes
// keep their own code points, as Windows's conversion gives them.
constexpr char16_t kBytes80To9F[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 80-87
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  // 88-8F
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90-97
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,  // 98-9F
};

struct CodePageTable {
  std::array<char16_t, 256> codePoints{};
  constexpr CodePageTable() {
    for (std::size_t byte = 0; byte < 256; ++byte) {
      // Byte 0x80 takes entry 0, U+20AC; 0xE9 lies outside the range and stays U+00E9.
      codePoints[byte] = byte >= 0x80 && byte <= 0x9F ? kBytes80To9F[byte - 0x80] : static_cast<char16_t>(byte);
    }
  }
};
constexpr CodePageTable kWindows1252;

void AppendUtf8(char32_t codePoint, std::string& out) {
  // Every Windows-1252 character lies in the Basic Multilingual Plane.
  if (codePoint < 0x80) {
    out += static_cast<char>(codePoint);
  } else if (codePoint < 0x800) {
    out += static_cast<char>(0xC0 | (codePoint >> 6));
    out += static_cast<char>(0x80 | (codePoint & 0x3F));
  } else {
    // U+20AC comes out as 0xE2 0x82 0xAC: its top four bits, then six and six.
    out += static_cast<char>(0xE0 | (codePoint >> 12));
    out += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (codePoint & 0x3F));
  }
}

}  // namespace

bool IsShownAsEscape(unsigned char byte) noexcept {
  if (byte < 0x20 || byte == 0x7F) return true;
#ifdef _WIN32
  return byte == 0x81 || byte == 0x8D || byte == 0x8F || byte == 0x90 || byte == 0x9D;
#else
  return byte >= 0x80 && byte <= 0x9F;
#endif
}

void AppendName(std::string& out, std::string_view bytes, NameForm form) {
  if (form == NameForm::AsStored) {
    out.append(bytes.data(), bytes.size());
    return;
  }
  constexpr char kHexDigits[] = "0123456789abcdef";
  for (const char c : bytes) {
    // Where char is signed, a byte from 0x80 up is negative, and shifting it would index
    // kHexDigits out of range.
    const auto byte = static_cast<unsigned char>(c);
    if (c == '\\') {
      out += "\\\\";
    } else if (IsShownAsEscape(byte)) {
      const char escape[] = {'\\', 'x', kHexDigits[byte >> 4], kHexDigits[byte & 0x0F]};
      // The array has no terminating zero, so its size is passed.
      out.append(escape, sizeof escape);
    } else {
      out += c;
    }
  }
}

void AppendPath(std::string& out, std::string_view path, NameForm form) {
#ifdef _WIN32
  // Separators are written here because AppendName would double them in the Visible form. Of
  // "a\b", the loop writes "a" and the backslash, and the call after it "b", a piece that is empty
  // when the path ends in a backslash.
  for (std::size_t separator = path.find('\\'); separator != std::string_view::npos; separator = path.find('\\')) {
    AppendName(out, path.substr(0, separator), form);
    out += '\\';
    path.remove_prefix(separator + 1);
  }
#endif
  AppendName(out, path, form);
}

std::string ShownPath(std::string_view path, NameForm form) {
  std::string shown;
  AppendPath(shown, path, form);
  return shown;
}

char32_t Windows1252CodePoint(unsigned char byte) noexcept { return kWindows1252.codePoints[byte]; }

void AppendUtf8FromWindows1252(std::string_view text, std::string& out) {
  for (const char c : text) AppendUtf8(Windows1252CodePoint(static_cast<unsigned char>(c)), out);
}

}  // namespace velorin
