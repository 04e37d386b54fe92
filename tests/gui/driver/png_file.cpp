/*
 * Builds a whole PNG file in memory from RGB pixels. EncodePng checks the sizes, puts a filter
 * byte before each row, wraps the rows as a zlib stream of stored blocks and emits the IHDR, IDAT
 * and IEND chunks in that order. Two checksums guard the result: a CRC-32 closes each chunk and an
 * Adler-32 closes the zlib stream. The CRC table, built on first use, is the one thing kept
 * between calls.
 */
#include "png_file.h"

#include <array>
#include <cstddef>

namespace velorin::gui {

namespace {

std::array<std::uint32_t, 256> MakeCrcTable() {
  std::array<std::uint32_t, 256> table{};
  for (std::uint32_t n = 0; n < 256; ++n) {
    std::uint32_t c = n;
    // Shifts the eight bits of n out, low bit first. For n = 128 seven shifts leave 1, and the
    // eighth makes the entry 0xEDB88320.
    for (int k = 0; k < 8; ++k) c = (c & 1u) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    table[n] = c;
  }
  return table;
}

void AppendBigEndian32(std::string& out, std::uint32_t value) {
  out += static_cast<char>((value >> 24) & 0xFFu);
  out += static_cast<char>((value >> 16) & 0xFFu);
  out += static_cast<char>((value >> 8) & 0xFFu);
  out += static_cast<char>(value & 0xFFu);
}

void AppendChunk(std::string& png, const char (&type)[5], std::string_view data) {
  AppendBigEndian32(png, static_cast<std::uint32_t>(data.size()));
  // The CRC covers type and data but not the length, so the two are joined before it is computed.
  std::string typed(type, 4);
  typed.append(data.data(), data.size());
  png += typed;
  AppendBigEndian32(png, Crc32(typed));
}

// A zlib stream (no compression) of `raw`: header 0x78 0x01, stored blocks of
// at most 65535 bytes, Adler-32 of the raw bytes.
std::string StoredZlib(std::string_view raw) {
  std::string out;
  out += '\x78';
  out += '\x01';
  std::size_t offset = 0;
  // The loop runs at least once, so empty input still gets the final block a deflate stream needs.
  do {
    const std::size_t length = std::min<std::size_t>(raw.size() - offset, 65535);
    const bool last = offset + length == raw.size();
    out += static_cast<char>(last ? 1 : 0);
    out += static_cast<char>(length & 0xFFu);
    out += static_cast<char>((length >> 8) & 0xFFu);
    out += static_cast<char>(~length & 0xFFu);
    out += static_cast<char>((~length >> 8) & 0xFFu);
    out.append(raw.data() + offset, length);
    offset += length;
  } while (offset < raw.size());
  AppendBigEndian32(out, Adler32(raw));
  return out;
}

}  // namespace

std::uint32_t Crc32(std::string_view bytes, std::uint32_t crc) {
  static const std::array<std::uint32_t, 256> table = MakeCrcTable();
  // Inverting on entry and on exit lets a caller continue a sum: Crc32(b, Crc32(a)) equals the CRC
  // of a followed by b.
  crc = ~crc;
  for (const char ch : bytes) crc = table[(crc ^ static_cast<std::uint8_t>(ch)) & 0xFFu] ^ (crc >> 8);
  return ~crc;
}

std::uint32_t Adler32(std::string_view bytes) {
  constexpr std::uint32_t kModulus = 65521;
  std::uint32_t a = 1;
  std::uint32_t b = 0;
  for (const char ch : bytes) {
    // Reducing both sums at each byte keeps them below 65521, so each fits its 16-bit half of the
    // result.
    a = (a + static_cast<std::uint8_t>(ch)) % kModulus;
    b = (b + a) % kModulus;
  }
  return (b << 16) | a;
}

std::string EncodePng(int width, int height, const std::vector<std::uint8_t>& rgb) {
  if (width <= 0 || height <= 0) return std::string();
  const std::size_t rowBytes = static_cast<std::size_t>(width) * 3;
  if (rgb.size() != rowBytes * static_cast<std::size_t>(height)) return std::string();

  std::string header;
  AppendBigEndian32(header, static_cast<std::uint32_t>(width));
  AppendBigEndian32(header, static_cast<std::uint32_t>(height));
  header += '\x08';  // bits per sample
  header += '\x02';  // colour type: RGB
  header += '\x00';  // deflate
  header += '\x00';  // filter method 0
  header += '\x00';  // no interlace

  // Each row starts with its filter type, 0 (none).
  std::string raw;
  raw.reserve((rowBytes + 1) * static_cast<std::size_t>(height));
  for (int y = 0; y < height; ++y) {
    raw += '\x00';
    raw.append(reinterpret_cast<const char*>(rgb.data()) + rowBytes * static_cast<std::size_t>(y),
               rowBytes);
  }

  std::string png("\x89PNG\r\n\x1a\n", 8);
  AppendChunk(png, "IHDR", header);
  AppendChunk(png, "IDAT", StoredZlib(raw));
  AppendChunk(png, "IEND", std::string_view());
  return png;
}

}  // namespace velorin::gui
