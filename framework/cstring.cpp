/*
 * Byte string over std::string, whose size is the text's length. Pointer arguments pass through
 * one helper that turns null into empty text, and the + operators copy the left side, then append
 * with +=. Direct writes go through GetBuffer and then ReleaseBuffer, which sets the size right
 * again.
 */
#include "cstring.h"

#include <cstring>

namespace {

std::string_view ViewOf(const char* text) noexcept {
  return text != nullptr ? std::string_view(text) : std::string_view();
}

}  // namespace

CString::CString(const char* text) : m_text(ViewOf(text)) {}

CString::CString(std::string_view text) : m_text(text) {}

CString& CString::operator=(const char* text) {
  m_text.assign(ViewOf(text));
  return *this;
}

CString& CString::operator+=(const CString& text) {
  m_text += text.m_text;
  return *this;
}

CString& CString::operator+=(const char* text) {
  m_text += ViewOf(text);
  return *this;
}

int CString::GetLength() const noexcept { return static_cast<int>(m_text.size()); }

CString::operator const char*() const noexcept { return m_text.c_str(); }

char* CString::GetBuffer(int minLength) {
  // Growth pads with NULs and counts as length: "abc" with minLength 260 reports 260 until
  // ReleaseBuffer cuts it.
  if (minLength > GetLength()) m_text.resize(static_cast<std::size_t>(minLength));
  return m_text.data();
}

void CString::ReleaseBuffer(int newLength) {
  // The buffer always holds a NUL at size(), so strlen stays inside it.
  const std::size_t length =
      newLength < 0 ? std::strlen(m_text.c_str()) : static_cast<std::size_t>(newLength);
  // Only shrinks: a newLength of 300 on a 260-byte buffer leaves 260.
  m_text.resize(length < m_text.size() ? length : m_text.size());
}

CString operator+(const CString& left, const CString& right) {
  CString result(left);
  result += right;
  return result;
}

CString operator+(const CString& left, const char* right) {
  CString result(left);
  result += right;
  return result;
}

CString operator+(const char* left, const CString& right) {
  CString result(left);
  result += right;
  return result;
}

bool operator==(const CString& left, const CString& right) noexcept {
  // Lengths count too, so bytes after an embedded NUL make a difference.
  return left.View() == right.View();
}
bool operator==(const CString& left, const char* right) noexcept {
  return left.View() == ViewOf(right);
}
bool operator==(const char* left, const CString& right) noexcept { return right == left; }
