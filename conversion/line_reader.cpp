#include "line_reader.h"

#include <cstring>

namespace velorin {

namespace {

constexpr unsigned char kCtrlZ = 0x1A;

// A NUL ends the text of a line, as it ends the C string that fgets fills.
std::string_view TextBeforeNul(const char* text, std::size_t length) noexcept {
  const void* nul = std::memchr(text, '\0', length);
  if (nul != nullptr) length = static_cast<std::size_t>(static_cast<const char*>(nul) - text);
  return std::string_view(text, length);
}

}  // namespace

LineReader::LineReader(std::FILE* stream) noexcept : m_stream(stream) {}

bool LineReader::FillBuffer() noexcept {
  m_pos = 0;
  m_end = 0;
  if (m_atEnd) return false;
  const std::size_t count = std::fread(m_buffer, 1, kBufferSize, m_stream);
  if (std::ferror(m_stream) != 0) {
    // What came before the error is still handed out; the caller learns of
    // the error through ReadFailed once the input has ended.
    m_readFailed = true;
    m_atEnd = true;
  } else if (count < kBufferSize) {
    m_atEnd = true;  // end of file: no need to ask the stream again
  }
  m_end = count;
  for (NextByte* next : {&m_nextLineFeed, &m_nextCarriageReturn, &m_nextNul, &m_nextCtrlZ}) next->known = false;
  return count != 0;
}

std::size_t LineReader::PositionOf(NextByte& next) noexcept {
  if (!next.known || next.position < m_pos) {
    const void* found = std::memchr(m_buffer + m_pos, next.value, m_end - m_pos);
    next.position = found != nullptr ? static_cast<std::size_t>(static_cast<const unsigned char*>(found) - m_buffer)
                                     : m_end;
    next.known = true;
  }
  return next.position;
}

int LineReader::NextTranslatedChar() noexcept {
  if (m_pos == m_end && !FillBuffer()) return -1;
  const unsigned char c = m_buffer[m_pos++];
  if (c == kCtrlZ) {
    // Text mode treats Ctrl-Z as the end of the file: nothing after it is read.
    m_atEnd = true;
    m_pos = m_end;
    return -1;
  }
  if (c != '\r') return c;
  // As in the Windows C library, a CR is dropped only when an LF follows it;
  // a CR as the last byte of the file, or before Ctrl-Z, stays a character.
  if (m_pos == m_end && !FillBuffer()) return '\r';
  if (m_buffer[m_pos] != '\n') return '\r';
  ++m_pos;
  return '\n';
}

bool LineReader::ReadLineInBuffer(std::string_view& line) noexcept {
  // The common case: the whole line lies in the buffer, ends in LF or CR LF
  // and holds no other CR and no Ctrl-Z, so it can be handed out where it
  // stands. Everything else goes character by character.
  const std::size_t begin = m_pos;
  const std::size_t lineFeed = PositionOf(m_nextLineFeed);
  std::size_t textEnd = 0;     // where the text before the line end ends
  std::size_t consumed = 0;    // bytes taken from the buffer
  std::size_t lineLength = 0;  // characters of the translated line
  bool crLf = false;
  // A line of 499 characters ending in CR LF takes 500 bytes.
  if (lineFeed < m_end && lineFeed - begin <= kMaxLineLength) {
    crLf = lineFeed > begin && m_buffer[lineFeed - 1] == '\r';
    textEnd = crLf ? lineFeed - 1 : lineFeed;
    consumed = lineFeed + 1 - begin;
    lineLength = textEnd - begin + 1;
    if (lineLength > kMaxLineLength) return false;
  } else if (m_end - begin > kMaxLineLength) {
    textEnd = begin + kMaxLineLength;  // no line end within 499 characters: a piece
    consumed = kMaxLineLength;
    lineLength = kMaxLineLength;
  } else {
    return false;  // the line goes on past the buffer
  }
  if (PositionOf(m_nextCarriageReturn) < textEnd || PositionOf(m_nextCtrlZ) < textEnd) return false;
  const std::size_t nul = PositionOf(m_nextNul);
  const std::size_t textLength = nul < textEnd ? nul - begin : lineLength;
  // The CR is consumed with this line; its place takes the translated LF.
  if (crLf) m_buffer[textEnd] = '\n';
  m_pos += consumed;
  line = std::string_view(reinterpret_cast<const char*>(m_buffer + begin), textLength);
  return true;
}

bool LineReader::ReadLine(std::string_view& line) noexcept {
  if (ReadLineInBuffer(line)) return true;
  // Character by character, like fgets: stop after an LF or at 499
  // characters; an LF that would be the 500th belongs to the next read.
  std::size_t length = 0;
  while (length < kMaxLineLength) {
    const int c = NextTranslatedChar();
    if (c < 0) break;
    m_line[length++] = static_cast<char>(c);
    if (c == '\n') break;
  }
  if (length == 0) return false;
  line = TextBeforeNul(m_line, length);
  return true;
}

}  // namespace velorin
