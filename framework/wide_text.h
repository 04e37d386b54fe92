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
//  - CodePage::kUtf8, the paths (those the user types or chooses, those the
//    program opens through the W file functions) and the system's own
//    messages: UTF-8, which holds every name Windows allows, so a path
//    travels from the dialog to the file exactly as the system gave it,
//    whatever the ANSI code page. The backslash, 0x5C, is then never a part
//    of another character, as it is in Shift-JIS.

#include <initializer_list>
#include <string>
#include <string_view>

#include "cstring.h"

enum class CodePage {
  kWindows1252,
  kUtf8,
};

// `bytes` in UTF-16. Every Windows-1252 byte has its character (the five
// bytes that code page leaves undefined become U+0081, U+008D, U+008F,
// U+0090 and U+009D, as Windows converts them). Bytes that are not UTF-8
// give the empty string, as a text that cannot be converted at all does.
// Throws nothing but std::bad_alloc.
std::wstring ToUtf16(std::string_view bytes, CodePage codePage);

// `text` in the code page. A character that Windows-1252 does not hold
// becomes '?' (never a look-alike: a program text read back says that
// something did not fit). In UTF-8 every character is kept; a text that
// holds an unpaired surrogate (no character, and a name that no UTF-8 path
// can name) gives the empty string, as a text that cannot be converted at
// all does. Throws nothing but std::bad_alloc.
CString FromUtf16(std::wstring_view text, CodePage codePage);

// A text of the program that names paths or quotes the system's reason:
// `text` is Windows-1252 but for every whole occurrence of one of
// `utf8Pieces`, which is UTF-8. Occurrences that overlap or touch form one
// piece; an empty piece is ignored. Throws nothing but std::bad_alloc.
std::wstring ToUtf16WithUtf8Pieces(std::string_view text,
                                   std::initializer_list<std::string_view> utf8Pieces);
