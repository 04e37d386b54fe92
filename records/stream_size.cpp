#include "stream_size.h"

#ifdef _WIN32
#include <io.h>
#include <windows.h>
#else
#include <sys/stat.h>
#endif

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

StreamKind ClassifyStream(std::FILE* stream) noexcept {
#ifdef _WIN32
  const intptr_t handle = _get_osfhandle(_fileno(stream));
  if (handle == -1) return StreamKind::Seekable;
  switch (GetFileType(reinterpret_cast<HANDLE>(handle))) {
    case FILE_TYPE_PIPE:
      return StreamKind::Pipe;
    case FILE_TYPE_CHAR:
      return StreamKind::Device;
    default:
      return StreamKind::Seekable;
  }
#else
  struct stat status {};
  if (fstat(fileno(stream), &status) != 0) return StreamKind::Seekable;
  if (S_ISFIFO(status.st_mode) || S_ISSOCK(status.st_mode)) return StreamKind::Pipe;
  if (S_ISCHR(status.st_mode) || S_ISBLK(status.st_mode)) return StreamKind::Device;
  return StreamKind::Seekable;
#endif
}

}  // namespace velorin
