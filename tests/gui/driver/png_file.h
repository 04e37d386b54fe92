#pragma once

// A minimal PNG encoder for the GUI tests' screenshots: 8-bit RGB, no
// interlace, the image data in stored (uncompressed) deflate blocks. Any PNG
// reader shows it; the files are larger than compressed ones, which does not
// matter for a few window pictures.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace velorin::gui {

// CRC-32 of PNG chunks (ISO 3309, reflected polynomial 0xEDB88320).
std::uint32_t Crc32(std::string_view bytes, std::uint32_t crc = 0);
// Adler-32 checksum of the zlib stream.
std::uint32_t Adler32(std::string_view bytes);

// The PNG file of a `width` x `height` image; `rgb` holds the rows from top
// to bottom, 3 bytes (red, green, blue) per pixel. Returns "" when the sizes
// do not match.
std::string EncodePng(int width, int height, const std::vector<std::uint8_t>& rgb);

}  // namespace velorin::gui
