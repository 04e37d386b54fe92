#pragma once

// What both fuzz targets need of their plain references: reporting a
// mismatch, the trimming of a column, and the input as a stream.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace velorin::fuzz {

// Reports `what` with the bytes of `detail` (others than printable ASCII as
// \xHH) and aborts, which libFuzzer reports as a crash with the input.
[[noreturn]] inline void Fail(const char* what, std::string_view detail = {}) {
  std::fprintf(stderr, "MISMATCH: %s [", what);
  for (const char c : detail) {
    const unsigned char byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte < 0x7F) {
      std::fputc(byte, stderr);
    } else {
      std::fprintf(stderr, "\\x%02X", byte);
    }
  }
  std::fprintf(stderr, "]\n");
  std::abort();
}

// The white space that a column's text is trimmed of (C's isspace).
inline bool IsTrimmed(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// The text of the column of `count` characters from `first` (from 0) of
// `line`, trimmed; empty past the end of the line.
inline std::string ReferenceColumnText(const std::string& line, std::size_t first, std::size_t count) {
  if (first >= line.size()) return std::string();
  std::size_t begin = first;
  std::size_t end = line.size() < first + count ? line.size() : first + count;
  while (begin < end && IsTrimmed(line[begin])) ++begin;
  while (end > begin && IsTrimmed(line[end - 1])) --end;
  return line.substr(begin, end - begin);
}

// The `size` bytes at `data` as a stream read from its start. fmemopen
// refuses a buffer of size 0 (C libraries differ), so an empty input is a
// one-byte stream whose byte is consumed before the caller reads.
inline std::FILE* OpenInput(const std::uint8_t* data, std::size_t size) {
  static char empty = 0;
  std::FILE* stream =
      size ? fmemopen(const_cast<std::uint8_t*>(data), size, "rb") : fmemopen(&empty, 1, "rb");
  if (!stream) Fail("fmemopen");
  if (size == 0) std::fgetc(stream);  // now at its end
  return stream;
}

}  // namespace velorin::fuzz
