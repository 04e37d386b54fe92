#pragma once

// Everything velorin-convert writes goes through here: its messages, its
// help, its tables and the names it lists, on standard output and standard
// error alike. This writes texts; records/ makes them (the views, the names'
// escaping, the counts).
//
// The program's texts are Windows-1252 bytes in the Windows build. A Windows
// console shows bytes in its own code page (850 on a French system, where
// 0xE9 is "Ú", not "é"), so on a console the text is converted from the ANSI
// code page and written as UTF-16 with WriteConsoleW. Anything else (a file,
// a pipe, and every output of the native build) gets the bytes as they
// stand, standard output through the C library's buffer.

#include <string>
#include <string_view>

#include "name_text.h"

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

// Flushes standard output. True when every byte written to it through
// WriteStandardOutput reached it. Never throws.
bool FinishStandardOutput() noexcept;

// What the program says when standard output could not be written.
constexpr const char kStandardOutputWriteError[] = "Erreur d'écriture sur la sortie standard";

// How names go to standard output: Visible when it is a terminal (an
// interactive console on Windows), AsStored otherwise. Never throws.
NameForm NameFormForStandardOutput() noexcept;

// The same for standard error, where the messages name the paths given on
// the command line. Never throws.
NameForm NameFormForStandardError() noexcept;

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
