#include "console_output.h"

#include <cstdio>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <windows.h>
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

bool WriteToStream(std::FILE* stream, bool isConsole, DWORD handleId, std::string_view text) noexcept {
  if (!isConsole) return WriteBytes(stream, text);
  // Nothing of ours waits in the C library's buffer: every write to this
  // stream comes here. Flushed all the same, in case.
  std::fflush(stream);
  return WriteConsoleText(GetStdHandle(handleId), text);
}

#endif

}  // namespace

bool WriteStandardOutput(std::string_view text) noexcept {
  if (s_standardOutputFailed) return false;
  if (text.empty()) return true;
#ifdef _WIN32
  const bool written = WriteToStream(stdout, StandardOutputIsConsole(), STD_OUTPUT_HANDLE, text);
#else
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
    // The console gets its line ends from ConsoleText: one CR LF each.
    std::string lines;
    lines.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
      if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) lines += text[i];
    }
    std::fflush(stdout);
    written = WriteConsoleText(GetStdHandle(STD_OUTPUT_HANDLE), lines, CP_UTF8);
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

bool WriteStandardError(std::string_view text) noexcept {
  if (text.empty()) return true;
#ifdef _WIN32
  return WriteToStream(stderr, StandardErrorIsConsole(), STD_ERROR_HANDLE, text);
#else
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

std::wstring ConsoleText(std::string_view text, unsigned codePage) {
  std::string withCrLf;
  withCrLf.reserve(text.size() + 8);
  for (const char c : text) {
    if (c == '\n') withCrLf += '\r';
    withCrLf += c;
  }
  std::wstring wide;
  if (withCrLf.empty()) return wide;
  const int byteCount = static_cast<int>(withCrLf.size());
  const int wideCount = MultiByteToWideChar(codePage, 0, withCrLf.data(), byteCount, nullptr, 0);
  if (wideCount <= 0) return wide;
  wide.resize(static_cast<std::size_t>(wideCount));
  if (MultiByteToWideChar(codePage, 0, withCrLf.data(), byteCount, wide.data(), wideCount) != wideCount) {
    wide.clear();
  }
  return wide;
}

bool WriteConsoleText(void* console, std::string_view text, unsigned codePage) noexcept {
  const std::wstring wide = ConsoleText(text, codePage);
  if (wide.empty()) return text.empty();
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

#endif

}  // namespace velorin
