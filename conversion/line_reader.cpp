#include "line_reader.h"

#include <cstdint>
#include <cstring>
#include <new>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(VELORIN_HAVE_WIDE_SCAN)
#include <immintrin.h>
#endif

namespace velorin {

namespace {

constexpr unsigned char kCtrlZ = 0x1A;
constexpr unsigned char kUtf8ByteOrderMark[] = {0xEF, 0xBB, 0xBF};

// A NUL ends the text of a line, as it ends the C string that fgets fills.
std::string_view TextBeforeNul(const char* text, std::size_t length) noexcept {
  const void* nul = std::memchr(text, '\0', length);
  if (nul != nullptr) length = static_cast<std::size_t>(static_cast<const char*>(nul) - text);
  return std::string_view(text, length);
}

// The first byte below 0x20 in [p, end), or end.
unsigned char* FindControlByte(unsigned char* p, const unsigned char* end) noexcept {
#if defined(__SSE2__)
  // 64 bytes at a time, then sixteen: a byte is below 0x20 when the unsigned
  // minimum of it and 0x1F is itself.
  const __m128i highestControl = _mm_set1_epi8(0x1F);
  const auto controls = [highestControl](const unsigned char* at) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    return _mm_cmpeq_epi8(_mm_min_epu8(bytes, highestControl), bytes);
  };
  for (; end - p >= 64; p += 64) {
    const __m128i first = controls(p);
    const __m128i second = controls(p + 16);
    const __m128i third = controls(p + 32);
    const __m128i fourth = controls(p + 48);
    if (_mm_movemask_epi8(_mm_or_si128(_mm_or_si128(first, second), _mm_or_si128(third, fourth))) != 0) {
      const auto bits = [](__m128i found) { return static_cast<std::uint64_t>(_mm_movemask_epi8(found) & 0xFFFF); };
      const std::uint64_t found = bits(first) | bits(second) << 16 | bits(third) << 32 | bits(fourth) << 48;
      return p + __builtin_ctzll(found);
    }
  }
  for (; end - p >= 16; p += 16) {
    const unsigned found = static_cast<unsigned>(_mm_movemask_epi8(controls(p)));
    if (found != 0) return p + __builtin_ctz(found);
  }
#endif
  while (p != end && *p >= 0x20) ++p;
  return p;
}

#if defined(VELORIN_HAVE_WIDE_SCAN)
// FindControlByte with AVX2, 64 bytes in two vectors at a time (a usual line
// of 128 in two steps, half the instructions of four 16-byte vectors each);
// the last bytes, fewer than 64, as FindControlByte takes them.
__attribute__((target("avx2"))) unsigned char* FindControlByteWide(unsigned char* p,
                                                                     const unsigned char* end) noexcept {
  const __m256i highestControl = _mm256_set1_epi8(0x1F);
  for (; end - p >= 64; p += 64) {
    const __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    const __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32));
    const __m256i lowControls = _mm256_cmpeq_epi8(_mm256_min_epu8(low, highestControl), low);
    const __m256i highControls = _mm256_cmpeq_epi8(_mm256_min_epu8(high, highestControl), high);
    const __m256i controls = _mm256_or_si256(lowControls, highControls);
    if (!_mm256_testz_si256(controls, controls)) {
      const std::uint32_t lowBits = static_cast<std::uint32_t>(_mm256_movemask_epi8(lowControls));
      const std::uint32_t highBits = static_cast<std::uint32_t>(_mm256_movemask_epi8(highControls));
      return p + __builtin_ctzll(lowBits | static_cast<std::uint64_t>(highBits) << 32);
    }
  }
  return FindControlByte(p, end);
}

bool ProcessorHasAvx2() noexcept {
  static const bool hasAvx2 = __builtin_cpu_supports("avx2") != 0;
  return hasAvx2;
}
#endif

}  // namespace

LineReader::LineReader(std::FILE* stream) noexcept : LineReader(stream, Scan::kWidest) {}

LineReader::LineReader(std::FILE* stream, Scan scan) noexcept
    : m_stream(stream), m_largeBuffer(new (std::nothrow) unsigned char[kBufferSize]) {
  m_buffer = m_largeBuffer ? m_largeBuffer.get() : m_smallBuffer;
  m_capacity = m_largeBuffer ? kBufferSize : kSmallBufferSize;
#if defined(VELORIN_HAVE_WIDE_SCAN)
  m_wideScan = scan == Scan::kWidest && ProcessorHasAvx2();
#else
  static_cast<void>(scan);
#endif
}

unsigned char* LineReader::FindControl(unsigned char* p, const unsigned char* end) const noexcept {
#if defined(VELORIN_HAVE_WIDE_SCAN)
  if (m_wideScan) return FindControlByteWide(p, end);
#endif
  return FindControlByte(p, end);
}

bool LineReader::FillBuffer() noexcept {
  m_pos = 0;
  m_end = 0;
  if (m_atEnd) return false;
  const std::size_t count = std::fread(m_buffer, 1, m_capacity, m_stream);
  if (std::ferror(m_stream) != 0) {
    // What came before the error is still handed out; the caller learns of
    // the error through ReadFailed once the input has ended. The reason is
    // taken now, before other calls replace it.
    m_readError = LastFileLibraryError();
    m_readFailed = true;
    m_atEnd = true;
  } else if (count < m_capacity) {
    m_atEnd = true;  // end of file: no need to ask the stream again
  }
  m_end = count;
  // The first fill holds the file's first bytes: a fill of the whole buffer,
  // or of all there is (fread waits for a pipe's bytes until then).
  if (m_atStreamStart) {
    m_atStreamStart = false;
    if (count >= sizeof kUtf8ByteOrderMark &&
        std::memcmp(m_buffer, kUtf8ByteOrderMark, sizeof kUtf8ByteOrderMark) == 0) {
      m_pos = sizeof kUtf8ByteOrderMark;
    }
  }
  return m_pos != m_end;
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
  // and holds no Ctrl-Z, so it can be handed out where it stands. Only the
  // control characters (below 0x20) can change how a line is read, so the
  // line is searched for those alone; everything else goes character by
  // character.
  unsigned char* const begin = m_buffer + m_pos;
  const unsigned char* const bufferEnd = m_buffer + m_end;
  // One read takes at most 499 characters; a CR LF pair that ends them
  // takes one more byte, which is looked at separately.
  const unsigned char* const limit =
      static_cast<std::size_t>(bufferEnd - begin) > kMaxLineLength ? begin + kMaxLineLength : bufferEnd;
  const unsigned char* nul = nullptr;
  for (unsigned char* p = FindControl(begin, limit); p != limit; p = FindControl(p + 1, limit)) {
    switch (*p) {
      case '\n':
        return HandOut(begin, p + 1, p + 1, nul, line);
      case '\r':
        if (p + 1 == bufferEnd) return false;  // whether an LF follows is in the next fill
        if (p[1] != '\n') break;              // a lone CR is a character like any other
        *p = '\n';                            // the pair reads as its LF, in the CR's place
        return HandOut(begin, p + 1, p + 2, nul, line);
      case '\0':
        if (nul == nullptr) nul = p;
        break;
      case kCtrlZ:
        return false;
      default:
        break;
    }
  }
  // No line end within 499 characters: they are a piece of a longer line.
  if (limit != begin + kMaxLineLength) return false;  // or the line goes on past the buffer
  return HandOut(begin, limit, limit, nul, line);
}

bool LineReader::HandOut(const unsigned char* begin, const unsigned char* textEnd, const unsigned char* next,
                         const unsigned char* nul, std::string_view& line) noexcept {
  // A NUL ends the text of a line, as it ends the C string that fgets fills.
  const unsigned char* end = nul != nullptr ? nul : textEnd;
  line = std::string_view(reinterpret_cast<const char*>(begin), static_cast<std::size_t>(end - begin));
  m_pos = static_cast<std::size_t>(next - m_buffer);
  return true;
}

bool LineReader::ReadLineByCharacters(std::string_view& line) noexcept {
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
