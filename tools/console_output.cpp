#include "console_output.h"

#include <cstdio>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <limits>
#include <vector>
#else
#include <unistd.h>
#endif

namespace velorin {
namespace {

// Set once a write to standard output has failed, so that FinishStandardOutput
// reports it even when the C library's error flag knows nothing of it (a
// console write).
bool s_standardOutputFailed = false;

bool WriteBytes(std::FILE* stream, std::string_view text) noexcept {
  return std::fwrite(text.data(), 1, text.size(), stream) == text.size();
}

#ifdef _WIN32

constexpr UINT kWindows1252 = 1252;

// Calls `run(bytes, isPiece)` for each stretch of `text` in turn: the
// program's own bytes, or one of `pieces` (several that overlap or touch as
// one).
template <typename Run>
void ForEachRun(std::string_view text, Utf8Pieces pieces, Run&& run) {
  // Tables and names, written row by row, name no piece.
  if (pieces.size() == 0) {
    if (!text.empty()) run(text, false);
    return;
  }
  std::vector<bool> inPiece(text.size(), false);
  for (const std::string_view piece : pieces) {
    if (piece.empty()) continue;
    for (std::size_t at = text.find(piece); at != std::string_view::npos; at = text.find(piece, at + 1)) {
      for (std::size_t i = at; i < at + piece.size(); ++i) inPiece[i] = true;
    }
  }
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = start;
    while (end < text.size() && inPiece[end] == inPiece[start]) ++end;
    run(text.substr(start, end - start), static_cast<bool>(inPiece[start]));
    start = end;
  }
}

// `bytes` of `codePage` in UTF-16. Flags 0: a byte that forms no character
// becomes U+FFFD (UTF-8) or its own character (every byte of 1252), rather
// than failing the whole text: this is for showing.
std::wstring Utf16Of(std::string_view bytes, UINT codePage) {
  std::wstring wide;
  if (bytes.empty() || bytes.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) return wide;
  const int size = static_cast<int>(bytes.size());
  const int needed = MultiByteToWideChar(codePage, 0, bytes.data(), size, nullptr, 0);
  if (needed <= 0) return wide;
  wide.resize(static_cast<std::size_t>(needed));
  if (MultiByteToWideChar(codePage, 0, bytes.data(), size, wide.data(), needed) != needed) wide.clear();
  return wide;
}

// `wide` in Windows-1252. "WC_NO_BEST_FIT_CHARS: Translate any Unicode
// characters that do not translate directly to multibyte equivalents to
// the default character specified by lpDefaultChar": '?', never "L" for
// "Ł", which would name another folder.
std::string Windows1252Of(std::wstring_view wide) {
  std::string bytes;
  if (wide.empty() || wide.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) return bytes;
  const int size = static_cast<int>(wide.size());
  const int needed =
      WideCharToMultiByte(kWindows1252, WC_NO_BEST_FIT_CHARS, wide.data(), size, nullptr, 0, "?", nullptr);
  if (needed <= 0) return bytes;
  bytes.resize(static_cast<std::size_t>(needed));
  if (WideCharToMultiByte(kWindows1252, WC_NO_BEST_FIT_CHARS, wide.data(), size, bytes.data(), needed, "?",
                          nullptr) != needed) {
    bytes.clear();
  }
  return bytes;
}

std::wstring WithCrLf(std::wstring_view text) {
  std::wstring lines;
  lines.reserve(text.size() + 8);
  for (const wchar_t c : text) {
    if (c == L'\n') lines += L'\r';
    lines += c;
  }
  return lines;
}

bool WriteConsoleWide(void* console, const std::wstring& wide) noexcept {
  // Older consoles refuse a single write of much more than 64 KiB; the
  // pieces never split a surrogate pair.
  constexpr std::size_t kPiece = 8192;
  std::size_t done = 0;
  while (done < wide.size()) {
    std::size_t count = wide.size() - done < kPiece ? wide.size() - done : kPiece;
    if (done + count < wide.size() && IS_HIGH_SURROGATE(wide[done + count - 1])) --count;
    DWORD written = 0;
    if (!WriteConsoleW(console, wide.data() + done, static_cast<DWORD>(count), &written, nullptr) ||
        written == 0) {
      return false;
    }
    done += written;
  }
  return true;
}

// Whether each stream is a console is decided once: the handles do not change
// while the program runs.
bool StandardOutputIsConsole() noexcept {
  static const bool isConsole = IsConsoleHandle(GetStdHandle(STD_OUTPUT_HANDLE));
  return isConsole;
}

bool StandardErrorIsConsole() noexcept {
  static const bool isConsole = IsConsoleHandle(GetStdHandle(STD_ERROR_HANDLE));
  return isConsole;
}

bool WriteToStream(std::FILE* stream, bool isConsole, DWORD handleId, std::string_view text,
                   Utf8Pieces pieces) noexcept {
  if (!isConsole) {
    return pieces.size() == 0 ? WriteBytes(stream, text) : WriteBytes(stream, RedirectedText(text, pieces));
  }
  // Nothing of ours waits in the C library's buffer: every write to this
  // stream comes here. Flushed all the same, in case.
  std::fflush(stream);
  return WriteConsoleText(GetStdHandle(handleId), text, pieces);
}

#endif

}  // namespace

bool WriteStandardOutput(std::string_view text, Utf8Pieces pieces) noexcept {
  if (s_standardOutputFailed) return false;
  if (text.empty()) return true;
#ifdef _WIN32
  const bool written = WriteToStream(stdout, StandardOutputIsConsole(), STD_OUTPUT_HANDLE, text, pieces);
#else
  (void)pieces;
  const bool written = WriteBytes(stdout, text);
#endif
  if (!written) s_standardOutputFailed = true;
  return written;
}

bool WriteStandardOutputUtf8(std::string_view text) noexcept {
  if (s_standardOutputFailed) return false;
  if (text.empty()) return true;
#ifdef _WIN32
  bool written = false;
  if (StandardOutputIsConsole()) {
    // The console gets its line ends from WithCrLf: one CR LF each.
    std::string lines;
    lines.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
      if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) lines += text[i];
    }
    std::fflush(stdout);
    written = WriteConsoleWide(GetStdHandle(STD_OUTPUT_HANDLE), WithCrLf(Utf16Of(lines, CP_UTF8)));
  } else {
    // In text mode the C library would put another CR before each LF.
    static const bool binary = std::fflush(stdout) == 0 && _setmode(_fileno(stdout), _O_BINARY) != -1;
    written = binary && WriteBytes(stdout, text);
  }
#else
  const bool written = WriteBytes(stdout, text);
#endif
  if (!written) s_standardOutputFailed = true;
  return written;
}

bool WriteStandardError(std::string_view text, Utf8Pieces pieces) noexcept {
  if (text.empty()) return true;
#ifdef _WIN32
  return WriteToStream(stderr, StandardErrorIsConsole(), STD_ERROR_HANDLE, text, pieces);
#else
  (void)pieces;
  return WriteBytes(stderr, text);
#endif
}

bool FinishStandardOutput() noexcept {
  const bool flushed = std::fflush(stdout) == 0 && std::ferror(stdout) == 0;
  return flushed && !s_standardOutputFailed;
}

NameForm NameFormForStandardOutput() noexcept {
#ifdef _WIN32
  const bool terminal = StandardOutputIsConsole();
#else
  const bool terminal = isatty(STDOUT_FILENO) == 1;
#endif
  return terminal ? NameForm::Visible : NameForm::AsStored;
}

NameForm NameFormForStandardError() noexcept {
#ifdef _WIN32
  const bool terminal = StandardErrorIsConsole();
#else
  const bool terminal = isatty(STDERR_FILENO) == 1;
#endif
  return terminal ? NameForm::Visible : NameForm::AsStored;
}

#ifdef _WIN32

bool IsConsoleHandle(void* handle) noexcept {
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return false;
  DWORD mode = 0;
  return GetConsoleMode(handle, &mode) != 0;
}

std::wstring ConsoleText(std::string_view text, Utf8Pieces pieces) {
  // Code page 1252 by its number: the ANSI code page of a Russian or a
  // Japanese system, or of one with the system-wide UTF-8 option, would
  // read the program's bytes as other letters.
  std::wstring wide;
  ForEachRun(text, pieces, [&wide](std::string_view run, bool isPiece) {
    wide += Utf16Of(run, isPiece ? CP_UTF8 : kWindows1252);
  });
  return WithCrLf(wide);
}

std::string RedirectedText(std::string_view text, Utf8Pieces pieces) {
  std::string bytes;
  ForEachRun(text, pieces, [&bytes](std::string_view run, bool isPiece) {
    if (isPiece) {
      bytes += Windows1252Of(Utf16Of(run, CP_UTF8));
    } else {
      bytes += run;
    }
  });
  return bytes;
}

bool WriteConsoleText(void* console, std::string_view text, Utf8Pieces pieces) noexcept {
  return WriteConsoleWide(console, ConsoleText(text, pieces));
}

#endif

}  // namespace velorin
