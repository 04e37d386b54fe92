#include "utf16.h"

#include <windows.h>

#include <limits>

namespace velorin {

namespace {

// The conversion functions count in int; a path or a message is far
// shorter.
bool FitsInInt(std::size_t size) noexcept {
  return size <= static_cast<std::size_t>(std::numeric_limits<int>::max());
}

bool ToUtf16(std::string_view text, DWORD flags, std::wstring& wide) {
  wide.clear();
  if (text.empty()) return true;
  if (!FitsInInt(text.size())) return false;
  const int size = static_cast<int>(text.size());
  const int needed = ::MultiByteToWideChar(CP_UTF8, flags, text.data(), size, nullptr, 0);
  if (needed <= 0) return false;
  wide.resize(static_cast<std::size_t>(needed));
  if (::MultiByteToWideChar(CP_UTF8, flags, text.data(), size, wide.data(), needed) != needed) {
    wide.clear();
    return false;
  }
  return true;
}

bool ToUtf8(std::wstring_view wide, DWORD flags, std::string& text) {
  text.clear();
  if (wide.empty()) return true;
  if (!FitsInInt(wide.size())) return false;
  const int size = static_cast<int>(wide.size());
  const int needed =
      ::WideCharToMultiByte(CP_UTF8, flags, wide.data(), size, nullptr, 0, nullptr, nullptr);
  if (needed <= 0) return false;
  text.resize(static_cast<std::size_t>(needed));
  if (::WideCharToMultiByte(CP_UTF8, flags, wide.data(), size, text.data(), needed, nullptr,
                            nullptr) != needed) {
    text.clear();
    return false;
  }
  return true;
}

}  // namespace

bool Utf16FromUtf8(std::string_view text, std::wstring& wide) {
  // "MB_ERR_INVALID_CHARS: Fail if an invalid input character is
  // encountered"; without it a stray byte would become U+FFFD.
  if (text.find('\0') != std::string_view::npos) {
    wide.clear();
    return false;
  }
  return ToUtf16(text, MB_ERR_INVALID_CHARS, wide);
}

bool Utf8FromUtf16(std::wstring_view wide, std::string& text) {
  // "WC_ERR_INVALID_CHARS: Fail (by returning 0 and setting the last-error
  // code to ERROR_NO_UNICODE_TRANSLATION) if an invalid input character is
  // encountered", an unpaired surrogate here; "This flag only applies when
  // CodePage is specified as CP_UTF8 or 54936."
  return ToUtf8(wide, WC_ERR_INVALID_CHARS, text);
}

std::string ShownUtf8FromUtf16(std::wstring_view wide) {
  std::string text;
  // Flags 0: an unpaired surrogate becomes U+FFFD, the rest stays.
  (void)ToUtf8(wide, 0, text);
  return text;
}

}  // namespace velorin
