#include "wide_text.h"

#include <windows.h>

#include <limits>
#include <vector>

namespace {

constexpr UINT kWindows1252 = 1252;

UINT SystemCodePage(CodePage codePage) noexcept {
  return codePage == CodePage::kWindows1252 ? kWindows1252 : CP_ACP;
}

// The conversion functions count in int; no text of the program comes near.
bool FitsInInt(std::size_t size) noexcept {
  return size <= static_cast<std::size_t>(std::numeric_limits<int>::max());
}

}  // namespace

std::wstring ToUtf16(std::string_view bytes, CodePage codePage) {
  if (bytes.empty() || !FitsInInt(bytes.size())) return std::wstring();
  const UINT system = SystemCodePage(codePage);
  const int size = static_cast<int>(bytes.size());
  // Flags 0: bytes that form no character become the default character
  // rather than failing the whole text, as the ANSI functions convert.
  const int needed = ::MultiByteToWideChar(system, 0, bytes.data(), size, nullptr, 0);
  if (needed <= 0) return std::wstring();
  std::wstring text(static_cast<std::size_t>(needed), L'\0');
  const int written = ::MultiByteToWideChar(system, 0, bytes.data(), size, text.data(), needed);
  text.resize(written > 0 ? static_cast<std::size_t>(written) : 0);
  return text;
}

CString FromUtf16(std::wstring_view text, CodePage codePage) {
  CString bytes;
  if (text.empty() || !FitsInInt(text.size())) return bytes;
  const UINT system = SystemCodePage(codePage);
  // "WC_NO_BEST_FIT_CHARS: Translate any Unicode characters that do not
  // translate directly to multibyte equivalents to the default character
  // specified by lpDefaultChar" (with none given, '?'). Paths take the
  // system's default conversion instead, that of the ANSI functions.
  const DWORD flags = codePage == CodePage::kWindows1252 ? WC_NO_BEST_FIT_CHARS : 0;
  const int size = static_cast<int>(text.size());
  const int needed =
      ::WideCharToMultiByte(system, flags, text.data(), size, nullptr, 0, nullptr, nullptr);
  if (needed <= 0) return bytes;
  char* buffer = bytes.GetBuffer(needed);
  const int written =
      ::WideCharToMultiByte(system, flags, text.data(), size, buffer, needed, nullptr, nullptr);
  bytes.ReleaseBuffer(written > 0 ? written : 0);
  return bytes;
}

std::wstring ToUtf16WithAnsiPieces(std::string_view text,
                                   std::initializer_list<std::string_view> ansiPieces) {
  // Which bytes belong to a piece; runs of the same kind convert together.
  std::vector<bool> ansi(text.size(), false);
  for (std::string_view piece : ansiPieces) {
    if (piece.empty()) continue;
    for (std::size_t at = text.find(piece); at != std::string_view::npos;
         at = text.find(piece, at + 1)) {
      for (std::size_t i = at; i < at + piece.size(); ++i) ansi[i] = true;
    }
  }
  std::wstring wide;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = start;
    while (end < text.size() && ansi[end] == ansi[start]) ++end;
    wide += ToUtf16(text.substr(start, end - start),
                    ansi[start] ? CodePage::kAnsi : CodePage::kWindows1252);
    start = end;
  }
  return wide;
}
