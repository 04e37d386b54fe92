#pragma once

// Everything velorin-convert writes goes through here: its messages, its
// help, its tables and the names it lists, on standard output and standard
// error alike.
//
// The program's texts are Windows-1252 bytes in the Windows build. A Windows
// console shows bytes in its own code page (850 on a French system, where
// 0xE9 is "Ú", not "é"), so on a console the text is converted from the ANSI
// code page and written as UTF-16 with WriteConsoleW. Anything else (a file,
// a pipe, and every output of the native build) gets the bytes as they
// stand, standard output through the C library's buffer.
//
// Names come from downloaded files and may hold terminal control sequences;
// AppendName shows their control bytes visibly when the output is a terminal.

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#if defined(__MINGW_PRINTF_FORMAT)
#define VELORIN_PRINTF_FORMAT __MINGW_PRINTF_FORMAT
#else
#define VELORIN_PRINTF_FORMAT printf
#endif

namespace velorin {

// Writes `text` to standard output. Returns false when this write or an
// earlier one to standard output failed (a full disk behind a redirection, a
// closed pipe, a console that refuses the text); the caller may stop
// producing output then. An empty text writes nothing. Never throws.
bool WriteStandardOutput(std::string_view text) noexcept;

// Writes `text` to standard error at once (nothing is buffered). Returns
// false when the write failed. Never throws.
bool WriteStandardError(std::string_view text) noexcept;

// Writes `text`, UTF-8 bytes with line ends of their own (CR LF in CSV), to
// standard output: on a Windows console as the Unicode text they encode;
// anywhere else as the bytes exactly (on Windows standard output is switched
// to binary mode first, so that CR LF stays CR LF). Returns false as
// WriteStandardOutput does. Never throws.
bool WriteStandardOutputUtf8(std::string_view text) noexcept;

// One of the two writers above, for code that produces lines of output
// without knowing where they go.
using OutputWriter = bool (*)(std::string_view text) noexcept;

// Flushes standard output. True when every byte written to it through
// WriteStandardOutput reached it. Never throws.
bool FinishStandardOutput() noexcept;

// What the program says when standard output could not be written.
constexpr const char kStandardOutputWriteError[] = "Erreur d'écriture sur la sortie standard";

// The text that std::printf would write for `format` and its arguments (in
// the C locale, as the program never changes it). Empty when the format
// cannot be applied. Throws nothing but std::bad_alloc.
std::string FormatText(const char* format, ...) __attribute__((format(VELORIN_PRINTF_FORMAT, 1, 2)));

// `count` and the words for it: "0 comète", "1 comète", "2 comètes" (French
// keeps the singular for 0 and 1). Throws nothing but std::bad_alloc.
std::string Counted(std::uint64_t count, const char* singular, const char* plural);

// How names from a file are written.
enum class NameForm {
  AsStored,  // the bytes as they stand: files and pipes, which scripts read
  Visible,   // control bytes as \xHH and a backslash as \\ : terminals
};

// Visible when standard output is a terminal (an interactive console on
// Windows), AsStored otherwise. Never throws.
NameForm NameFormForStandardOutput() noexcept;

// True for the bytes that AppendName shows as \xHH in the Visible form: the
// control bytes 0x00-0x1F and 0x7F, and those of 0x80-0x9F that a terminal
// may take for controls. Natively that is all of 0x80-0x9F: they are the C1
// controls of an 8-bit terminal (0x9B starts a sequence like ESC [), and
// every UTF-8 encoding of a C1 control ends in one of them. On Windows the
// text is converted from Windows-1252, where 0x80-0x9F are printable except
// 0x81, 0x8D, 0x8F, 0x90 and 0x9D, which become C1 controls. Never throws.
bool IsShownAsEscape(unsigned char byte) noexcept;

// Appends `bytes` to `out` in `form`. Visible writes every byte for which
// IsShownAsEscape holds as a backslash, x and two lowercase hexadecimal
// digits (ESC is "\x1b"), a backslash as two backslashes, and every other
// byte unchanged; so the output never holds a control byte and reads back
// unambiguously ("\x1b" in a name shows as "\\x1b"). Throws nothing but
// std::bad_alloc.
void AppendName(std::string& out, std::string_view bytes, NameForm form);

#ifdef _WIN32
// True when `handle` (a Windows HANDLE) is a console screen buffer, that is
// when GetConsoleMode succeeds on it; false for a file, a pipe, the NUL device
// or an invalid handle. Never throws.
bool IsConsoleHandle(void* handle) noexcept;

// `text`, taken as bytes of code page `codePage`, as the UTF-16 text that
// WriteConsoleW shows, each line feed preceded by a carriage return as the C
// library's text mode writes it. Bytes that the code page does not define
// become what MultiByteToWideChar makes of them. Empty when the conversion
// fails. Throws nothing but std::bad_alloc.
std::wstring ConsoleText(std::string_view text, unsigned codePage);

// Writes `text` (bytes of code page `codePage`, the ANSI code page when 0,
// CP_ACP) to the console `console` with WriteConsoleW. False when the
// conversion or a write fails. Never throws.
bool WriteConsoleText(void* console, std::string_view text, unsigned codePage = 0) noexcept;
#endif

}  // namespace velorin
