#pragma once

// Where the program's byte strings meet the system's UTF-16. The windows of
// the program are Unicode windows and every text reaches them through the W
// functions, converted here and nowhere else.
//
// A byte string of the program (a CString, a std::string) is one of two
// kinds, and the code that makes or reads it names its kind by the code page
// it is converted with:
//  - CodePage::kWindows1252, the program's own texts: every French text, and
//    the comet names read from a source file. Windows-1252 whatever the
//    system's code page, so "é" (0xE9) reads "é" on a Russian or a Japanese
//    Windows, and where the system-wide UTF-8 option is on.
//  - CodePage::kAnsi, what the system's ANSI functions give and take, in the
//    system's ANSI code page (GetACP): the paths, which the program opens
//    with the ANSI file functions (fopen, _access,
//    MakeSureDirectoryPathExists), and the system's own messages
//    (FormatMessageA). A path goes through the ANSI code page here exactly as
//    the ANSI window functions would take it through, so that every path
//    that works with them works the same.

#include <initializer_list>
#include <string>
#include <string_view>

#include "cstring.h"

enum class CodePage {
  kWindows1252,
  kAnsi,
};

// `bytes` in UTF-16. Every Windows-1252 byte has its character (the five
// bytes that code page leaves undefined become U+0081, U+008D, U+008F,
// U+0090 and U+009D, as Windows converts them); bytes that form no
// character of the ANSI code page become its default character, as the ANSI
// functions make them. Empty when the system cannot convert at all. Throws
// nothing but std::bad_alloc.
std::wstring ToUtf16(std::string_view bytes, CodePage codePage);

// `text` in the code page. A character that Windows-1252 does not hold
// becomes '?' (never a look-alike: a program text read back says that
// something did not fit); in the ANSI code page it becomes what the ANSI
// functions make of it (a look-alike where the system has one, else the
// default character), so that a path read back gives exactly the bytes that
// an ANSI function would have given. Empty when the system cannot convert at
// all. Throws nothing but std::bad_alloc.
CString FromUtf16(std::wstring_view text, CodePage codePage);

// A text of the program that names paths or quotes the system's reason:
// `text` is Windows-1252 but for every whole occurrence of one of
// `ansiPieces`, which is in the ANSI code page. Occurrences that overlap or
// touch form one piece; an empty piece is ignored. Throws nothing but
// std::bad_alloc.
std::wstring ToUtf16WithAnsiPieces(std::string_view text,
                                   std::initializer_list<std::string_view> ansiPieces);
