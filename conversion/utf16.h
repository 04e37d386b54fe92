#pragma once

// Windows only: the program's paths and the system's texts between UTF-8,
// which the portable code holds, and the UTF-16 of the W functions. Paths
// go through here on their way to and from the system, so that every path
// Windows allows (Cyrillic on a French system, Japanese anywhere) reaches
// the system exactly as the user gave it, whatever the ANSI code page.
//
// Both ways are strict: a byte string that is not UTF-8, or UTF-16 that
// holds an unpaired surrogate (NTFS allows one in a name; no keyboard makes
// one), is refused rather than turned into U+FFFD or '?', since such a path
// would name another file.

#include <string>
#include <string_view>

namespace velorin {

// `text` (UTF-8) in UTF-16 into `wide`. False, with `wide` empty, when
// `text` is not UTF-8 or holds a NUL (the W functions would stop there and
// name another file). An empty text gives an empty `wide` and true. Throws
// nothing but std::bad_alloc.
bool Utf16FromUtf8(std::string_view text, std::wstring& wide);

// `wide` in UTF-8 into `text`. False, with `text` empty, when `wide` holds
// an unpaired surrogate. Throws nothing but std::bad_alloc.
bool Utf8FromUtf16(std::wstring_view wide, std::string& text);

// The same, for texts that are shown rather than opened: what cannot be
// converted becomes U+FFFD (the UTF-8 of a system's message, a path in a
// message). Throws nothing but std::bad_alloc.
std::string ShownUtf8FromUtf16(std::wstring_view wide);

}  // namespace velorin
