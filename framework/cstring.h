#pragma once

// CString: the framework's byte string (the program's Windows-1252 texts,
// or UTF-8 paths, as they stand; no code-page conversion, no wide
// characters; wide_text.h converts where they meet the system). Only the
// operations that the program uses. The operations that build a string
// allocate; like the standard strings they rest on, they end the program
// when memory runs out (nothing is caught), and they throw nothing else.

#include <string>
#include <string_view>

class CString {
 public:
  CString() = default;
  // A null pointer gives the empty string.
  CString(const char* text);  // NOLINT: implicit, as the framework's callers expect
  explicit CString(std::string_view text);

  CString& operator=(const char* text);
  CString& operator+=(const CString& text);
  CString& operator+=(const char* text);

  // Number of bytes, without the terminating NUL.
  int GetLength() const noexcept;
  // The bytes followed by a NUL; valid until the string is next changed.
  operator const char*() const noexcept;  // NOLINT: implicit by design
  // The bytes, for the standard library's side of the program.
  std::string_view View() const noexcept { return m_text; }

  // Gives direct write access to a buffer of at least `minLength` bytes plus
  // a NUL, keeping the current text in it. The caller writes into it, then
  // calls ReleaseBuffer: with -1 the text ends at the first NUL, otherwise it
  // is cut to `newLength` bytes. No other member may be used in between.
  char* GetBuffer(int minLength);
  void ReleaseBuffer(int newLength = -1);

 private:
  std::string m_text;
};

CString operator+(const CString& left, const CString& right);
CString operator+(const CString& left, const char* right);
CString operator+(const char* left, const CString& right);

// Byte-for-byte equality; a null pointer compares as the empty string.
bool operator==(const CString& left, const CString& right) noexcept;
bool operator==(const CString& left, const char* right) noexcept;
bool operator==(const char* left, const CString& right) noexcept;
