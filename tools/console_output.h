#pragma once

// Everything velorin-convert writes goes through here: its messages, its
// help, its tables and the names it lists, on standard output and standard
// error alike. This writes texts; records/ makes them (the views, the names'
// escaping, the counts).
//
// The program's texts are Windows-1252 bytes in the Windows build, and the
// paths, the system's reasons and the names of programs that they name are
// UTF-8 (the pieces below). A Windows console shows bytes in its own code
// page (850 on a French system, where 0xE9 is "Ú", not "é"; 866 on a Russian
// one), so on a console the text is converted, its own bytes with code page
// 1252 and its pieces from UTF-8, whatever the system's code pages, and
// written as UTF-16 with WriteConsoleW. Anything else (a file, a pipe) gets
// Windows-1252 bytes, standard output through the C library's buffer: a
// piece in Windows-1252 too, each character that code page cannot hold as
// '?' (never a look-alike; no Windows file name holds a '?'). The native
// build's texts and paths are the same bytes everywhere (UTF-8 on a UTF-8
// system), written as they stand.

#include <initializer_list>
#include <string>
#include <string_view>

#include "name_text.h"

namespace velorin {

// The parts of a text of the program that are UTF-8 on Windows: every whole
// occurrence of one of them in the text (paths, the system's reasons, the
// names of other programs). Occurrences that overlap or touch form one
// piece; an empty piece is ignored. The native build has no such parts.
using Utf8Pieces = std::initializer_list<std::string_view>;

// Writes `text` (which names `pieces`) to standard output. Returns false
// when this write or an earlier one to standard output failed (a full disk
// behind a redirection, a closed pipe, a console that refuses the text); the
// caller may stop producing output then. An empty text writes nothing.
// Never throws.
bool WriteStandardOutput(std::string_view text, Utf8Pieces pieces = {}) noexcept;

// Writes `text` (which names `pieces`) to standard error at once (nothing is
// buffered). Returns false when the write failed. Never throws.
bool WriteStandardError(std::string_view text, Utf8Pieces pieces = {}) noexcept;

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

// `text` (Windows-1252, naming the UTF-8 `pieces`) as the UTF-16 text that
// WriteConsoleW shows, each line feed preceded by a carriage return as the C
// library's text mode writes it. The five bytes that Windows-1252 leaves
// undefined become U+0081, U+008D, U+008F, U+0090 and U+009D, bytes of a
// piece that are no UTF-8 U+FFFD. Throws nothing but std::bad_alloc.
std::wstring ConsoleText(std::string_view text, Utf8Pieces pieces = {});

// `text` (Windows-1252, naming the UTF-8 `pieces`) as it goes into a file or
// a pipe: Windows-1252 bytes, the pieces converted to that code page, each
// character it cannot hold '?'. Throws nothing but std::bad_alloc.
std::string RedirectedText(std::string_view text, Utf8Pieces pieces = {});

// Writes `text` (Windows-1252, naming the UTF-8 `pieces`) to the console
// `console` with WriteConsoleW. False when a write fails. Never throws.
bool WriteConsoleText(void* console, std::string_view text, Utf8Pieces pieces = {}) noexcept;
#endif

}  // namespace velorin
