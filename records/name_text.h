#pragma once

// The names of a record file as text: shown so that a terminal cannot be
// steered by them, and converted to UTF-8 for the CSV.
//
// Names come from downloaded files and may hold terminal control sequences;
// AppendName shows their control bytes visibly where the output is a
// terminal. Their bytes are Windows-1252, as the element file has them.

#include <string>
#include <string_view>

namespace velorin {

// How names from a file are written.
enum class NameForm {
  AsStored,  // the bytes as they stand: files and pipes, which scripts read
  Visible,   // control bytes as \xHH and a backslash as \\ : terminals
};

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

// Appends the path `path` (a source or destination given by the user,
// which may hold any byte) to `out` in `form`, as names are shown: in the
// Visible form every byte for which IsShownAsEscape holds as \xHH, and
// natively a backslash as two. On Windows a backslash stays as it stands:
// it separates the folders of a path, and a file name there holds no
// control byte ("Characters whose integer representations are in the range
// from 1 through 31" are among those a name may not use, says the system's
// documentation of file names): only a path that names no file holds one.
// Throws nothing but std::bad_alloc.
void AppendPath(std::string& out, std::string_view path, NameForm form);

// `path` as AppendPath shows it. Throws nothing but std::bad_alloc.
std::string ShownPath(std::string_view path, NameForm form);

// The Unicode code point of a Windows-1252 byte. The five bytes that code
// page leaves undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) become the control
// characters of the same number (U+0081, ...), as Windows converts them.
char32_t Windows1252CodePoint(unsigned char byte) noexcept;

// Appends the UTF-8 form of the Windows-1252 text `text` to `out`. Throws
// nothing but std::bad_alloc.
void AppendUtf8FromWindows1252(std::string_view text, std::string& out);

}  // namespace velorin
