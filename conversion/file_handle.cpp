#include "file_handle.h"

namespace velorin {

FileHandle OpenForBinaryRead(const std::string& path) noexcept {
  // The C library would stop at an embedded NUL and open another file.
  if (path.find('\0') != std::string::npos) return FileHandle();
  return FileHandle(std::fopen(path.c_str(), "rb"));
}

bool CloseFile(FileHandle& file) noexcept {
  std::FILE* stream = file.release();
  if (stream == nullptr) return false;
  // A failed write may have been reported only through the error flag.
  const bool hadError = std::ferror(stream) != 0;
  const bool flushed = std::fflush(stream) == 0;
  const bool closed = std::fclose(stream) == 0;
  return !hadError && flushed && closed;
}

}  // namespace velorin
