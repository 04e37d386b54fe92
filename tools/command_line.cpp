#include "command_line.h"

#ifdef _WIN32
#include <windows.h>

#include "utf16.h"
#endif

namespace velorin {

#ifdef _WIN32

bool Utf8Arguments(int argc, wchar_t** argv, std::vector<std::string>& arguments, int& index) {
  arguments.clear();
  for (int i = 1; i < argc; ++i) {
    std::string argument;
    if (!Utf8FromUtf16(argv[i], argument)) {
      index = i;
      return false;
    }
    arguments.push_back(std::move(argument));
  }
  return true;
}

namespace {

bool IsDriveAlone(const std::string& folder) noexcept {
  if (folder.size() != 2 || folder[1] != ':') return false;
  const char letter = folder[0];
  return (letter >= 'A' && letter <= 'Z') || (letter >= 'a' && letter <= 'z');
}

}  // namespace

bool ResolveDestinationFolder(const std::string& given, std::string& folder,
                              SystemErrorCode& error) {
  folder = given;
  if (!IsDriveAlone(given)) return true;
  const std::wstring drive(given.begin(), given.end());
  // "If the lpBuffer buffer is too small to contain the path, the return
  // value is the size, in TCHARs, of the buffer that is required to hold
  // the path and the terminating null character"; asked first, so that no
  // length is cut.
  const DWORD needed = GetFullPathNameW(drive.c_str(), 0, nullptr, nullptr);
  if (needed == 0) {
    error = GetLastError();
    return false;
  }
  std::wstring full(needed, L'\0');
  const DWORD length = GetFullPathNameW(drive.c_str(), needed, full.data(), nullptr);
  if (length == 0 || length >= needed) {
    error = length == 0 ? GetLastError() : ERROR_INSUFFICIENT_BUFFER;
    return false;
  }
  full.resize(length);
  if (!Utf8FromUtf16(full, folder)) {
    error = ERROR_NO_UNICODE_TRANSLATION;
    return false;
  }
  return true;
}

#else

bool ResolveDestinationFolder(const std::string& given, std::string& folder, SystemErrorCode&) {
  folder = given;
  return true;
}

#endif

}  // namespace velorin
