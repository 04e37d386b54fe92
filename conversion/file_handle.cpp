#include "file_handle.h"

namespace velorin {

FileHandle OpenForBinaryRead(const std::string& path) noexcept {
  // The C library would stop at an embedded NUL and open another file.
  if (path.find('\0') != std::string::npos) return FileHandle();
  return FileHandle(std::fopen(path.c_str(), "rb"));
}

}  // namespace velorin
