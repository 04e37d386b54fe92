#include "stream_size.h"

namespace velorin {
namespace {

// The C library's seek and tell take a `long`, which is 32 bits on Windows;
// each platform has its own 64-bit pair.
bool SeekToEnd(std::FILE* stream) noexcept {
#ifdef _WIN32
  return _fseeki64(stream, 0, SEEK_END) == 0;
#else
  return fseeko(stream, 0, SEEK_END) == 0;
#endif
}

std::int64_t CurrentOffset(std::FILE* stream) noexcept {
#ifdef _WIN32
  return _ftelli64(stream);
#else
  return static_cast<std::int64_t>(ftello(stream));
#endif
}

}  // namespace

bool MeasureStreamSize(std::FILE* stream, std::uint64_t& size) noexcept {
  // Seeking succeeds on a folder and reports a meaningless size; only a read
  // shows that it cannot be read, so probe one byte first.
  if (std::fgetc(stream) == EOF && std::ferror(stream)) return false;
  if (!SeekToEnd(stream)) return false;
  const std::int64_t end = CurrentOffset(stream);
  if (end < 0) return false;
  std::rewind(stream);  // also clears the end-of-file mark of the probe
  size = static_cast<std::uint64_t>(end);
  return true;
}

}  // namespace velorin
