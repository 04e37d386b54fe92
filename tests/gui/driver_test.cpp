// The pieces of the GUI test driver that work without the program: the PNG
// files of the screenshots (read back here by a reader of the stored-block
// format the writer uses) and the path mapping.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "gui_driver.h"
#include "png_file.h"

namespace velorin::gui {
namespace {

std::uint32_t BigEndian32(const std::string& bytes, std::size_t at) {
  // Each byte goes through uint8_t because char may be signed: 0x89 would otherwise widen to
  // 0xFFFFFF89 and spoil the upper bytes. The caller must make sure that four bytes are there.
  return (std::uint32_t{static_cast<std::uint8_t>(bytes[at])} << 24) |
         (std::uint32_t{static_cast<std::uint8_t>(bytes[at + 1])} << 16) |
         (std::uint32_t{static_cast<std::uint8_t>(bytes[at + 2])} << 8) |
         std::uint32_t{static_cast<std::uint8_t>(bytes[at + 3])};
}

struct Chunk {
  std::string type;
  std::string data;
};

// Splits a PNG file into its chunks, checking each chunk's CRC.
std::vector<Chunk> ReadChunks(const std::string& png) {
  std::vector<Chunk> chunks;
  EXPECT_EQ(png.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
  std::size_t at = 8;
  // A chunk has 12 bytes besides its data: length, type and CRC, 4 each. IHDR with its 13 data
  // bytes takes 25, so the position moves from 8 to 33.
  while (at + 12 <= png.size()) {
    const std::uint32_t length = BigEndian32(png, at);
    const std::string typed = png.substr(at + 4, 4 + length);
    EXPECT_EQ(BigEndian32(png, at + 8 + length), Crc32(typed)) << typed.substr(0, 4);
    chunks.push_back({typed.substr(0, 4), typed.substr(4)});
    at += 12 + length;
  }
  // Fails when bytes are left over or the last chunk claims more than the file holds.
  EXPECT_EQ(at, png.size());
  return chunks;
}

// Reads a zlib stream made of stored deflate blocks, checking its Adler-32.
std::string InflateStored(const std::string& zlib) {
  EXPECT_EQ(static_cast<std::uint8_t>(zlib[0]), 0x78);
  // The two header bytes, read as one big-endian number, must be a multiple of 31: 0x7801 is
  // 30721, or 31 * 991.
  EXPECT_EQ((static_cast<std::uint8_t>(zlib[0]) * 256 + static_cast<std::uint8_t>(zlib[1])) % 31, 0);
  std::string raw;
  std::size_t at = 2;
  bool last = false;
  // Five bytes head each stored block: the flag byte, the length and its complement, both low byte
  // first.
  while (!last && at + 5 <= zlib.size()) {
    last = (zlib[at] & 1) != 0;
    EXPECT_EQ(zlib[at] & 6, 0) << "not a stored block";
    const unsigned length = static_cast<std::uint8_t>(zlib[at + 1]) |
                            static_cast<unsigned>(static_cast<std::uint8_t>(zlib[at + 2])) << 8;
    const unsigned complement = static_cast<std::uint8_t>(zlib[at + 3]) |
                                static_cast<unsigned>(static_cast<std::uint8_t>(zlib[at + 4])) << 8;
    EXPECT_EQ(length ^ complement, 0xFFFFu);
    raw += zlib.substr(at + 5, length);
    at += 5 + length;
  }
  EXPECT_TRUE(last);
  // After the last block only the four Adler-32 bytes may remain.
  EXPECT_EQ(at + 4, zlib.size());
  EXPECT_EQ(BigEndian32(zlib, at), Adler32(raw));
  return raw;
}

TEST(PngChecksums, MatchPublishedCheckValues) {
  EXPECT_EQ(Crc32("123456789"), 0xCBF43926u);
  EXPECT_EQ(Crc32("IEND"), 0xAE426082u);  // the constant tail of every PNG file
  EXPECT_EQ(Adler32("Wikipedia"), 0x11E60398u);
  // With no input the sums keep their starting values 1 and 0, which combine to 1.
  EXPECT_EQ(Adler32(""), 1u);
}

TEST(PngFile, HoldsTheImageRowsWithTheirFilterBytes) {
  // Wide enough for the image data to need several stored blocks.
  const int width = 300;
  // With the filter bytes the rows make 901 * 100 = 90100 bytes, stored as blocks of 65535 and
  // 24565. The split falls inside row 72, so the row comparison also covers the seam.
  const int height = 100;
  std::vector<std::uint8_t> rgb(static_cast<std::size_t>(width * height * 3));
  // i * 7 alone would repeat every 256 bytes; adding i / 301 breaks that period, so misplaced
  // bytes are more likely to show.
  for (std::size_t i = 0; i < rgb.size(); ++i) rgb[i] = static_cast<std::uint8_t>(i * 7 + i / 301);

  const std::vector<Chunk> chunks = ReadChunks(EncodePng(width, height, rgb));
  // An ASSERT, because the lines below index the chunks.
  ASSERT_EQ(chunks.size(), 3u);
  EXPECT_EQ(chunks[0].type, "IHDR");
  EXPECT_EQ(chunks[1].type, "IDAT");
  EXPECT_EQ(chunks[2].type, "IEND");
  EXPECT_EQ(chunks[2].data, "");

  const std::string& header = chunks[0].data;
  ASSERT_EQ(header.size(), 13u);
  EXPECT_EQ(BigEndian32(header, 0), 300u);
  EXPECT_EQ(BigEndian32(header, 4), 100u);
  // The length is given because the text holds zero bytes, at which a plain C string would end.
  EXPECT_EQ(header.substr(8), std::string("\x08\x02\x00\x00\x00", 5));

  const std::string raw = InflateStored(chunks[1].data);
  ASSERT_EQ(raw.size(), static_cast<std::size_t>((width * 3 + 1) * height));
  for (int y = 0; y < height; ++y) {
    const std::size_t row = static_cast<std::size_t>(y) * (width * 3 + 1);
    ASSERT_EQ(raw[row], '\0') << "row " << y;
    ASSERT_EQ(raw.compare(row + 1, width * 3,
                          reinterpret_cast<const char*>(rgb.data()) + y * width * 3, width * 3),
              0)
        << "row " << y;
  }
}

TEST(PngFile, RefusesPixelsThatDoNotMatchTheSize) {
  // A 2 x 2 image needs 12 bytes, so 11 is one short.
  EXPECT_EQ(EncodePng(2, 2, std::vector<std::uint8_t>(11)), "");
  // Zero pixels would match an empty vector, so this case is refused by the check for positive
  // sizes alone.
  EXPECT_EQ(EncodePng(0, 1, {}), "");
}

TEST(WindowsPath, MapsTheLinuxRootToDriveZ) {
  struct Case {
    const char* given;
    const char* expected;
  };
  // Only paths that start with a slash change, gaining the drive and backslashes. Drive paths,
  // relative ones and the empty string come back as given, forward slashes included.
  const Case cases[] = {
      {"/work/main/data/Soft01Cmt-sample.txt", "Z:\\work\\main\\data\\Soft01Cmt-sample.txt"},
      {"/", "Z:\\"},
      {"C:\\Base", "C:\\Base"},
      {"relative/name", "relative/name"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(WindowsPath(c.given), c.expected) << c.given;
}

}  // namespace
}  // namespace velorin::gui
