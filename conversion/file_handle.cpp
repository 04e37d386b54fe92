#include "file_handle.h"

#ifdef _WIN32
#include <cerrno>

#include "utf16.h"
#endif

namespace velorin {

FileHandle OpenForBinaryRead(const std::string& path) noexcept {
#ifdef _WIN32
  // The W function opens every path Windows allows, whatever the ANSI code
  // page. A path that is no UTF-8 names no file of ours.
  std::wstring wide;
  if (!Utf16FromUtf8(path, wide)) {
    errno = EINVAL;
    return FileHandle();
  }
  return FileHandle(_wfopen(wide.c_str(), L"rb"));
#else
  // The C library would stop at an embedded NUL and open another file.
  if (path.find('\0') != std::string::npos) return FileHandle();
  return FileHandle(std::fopen(path.c_str(), "rb"));
#endif
}

}  // namespace velorin
