#include "windows_folder_operations.h"

#include <windows.h>

#include "wide_text.h"

namespace velorin {

namespace {

// `path` (UTF-8) for the W functions; empty for a path that is no UTF-8 or
// holds a NUL, which names no folder the user chose.
std::wstring WidePath(const std::string& path) {
  if (path.find('\0') != std::string::npos) return std::wstring();
  return ToUtf16(path, CodePage::kUtf8);
}

bool IsFolder(const std::wstring& path) noexcept {
  const DWORD attributes = ::GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// A level that names no folder to create: the root of the current drive
// ("" before a leading backslash) or a drive alone ("C:", before "C:\" or
// a drive-relative "C:Bases\").
bool IsRootOrDrive(std::wstring_view level) noexcept {
  return level.empty() || (level.size() == 2 && level[1] == L':');
}

}  // namespace

bool WindowsFolderOperations::Exists(const std::string& path) noexcept {
  const std::wstring wide = WidePath(path);
  // As _access(path, 0): any entry, folder or file; the empty path is none.
  return !wide.empty() && ::GetFileAttributesW(wide.c_str()) != INVALID_FILE_ATTRIBUTES;
}

void WindowsFolderOperations::CreateFolderPath(const std::string& path) noexcept {
  const std::wstring wide = WidePath(path);
  // Each level up to each backslash, from the first down: the path as
  // given, so a relative one is created relative to the current folder, as
  // every W function takes it. A level that cannot be created and is no
  // folder ends the loop: the levels below it cannot be made either. What
  // was made stays; the check tests for the folder afterwards.
  for (std::size_t end = wide.find(L'\\'); end != std::wstring::npos;
       end = wide.find(L'\\', end + 1)) {
    const std::wstring level = wide.substr(0, end);
    if (IsRootOrDrive(level)) continue;
    // "ERROR_ALREADY_EXISTS: The specified directory already exists"; a
    // level that exists but refuses the creation otherwise (a drive's
    // protected folder) is a folder all the same.
    if (!::CreateDirectoryW(level.c_str(), nullptr) &&
        ::GetLastError() != ERROR_ALREADY_EXISTS && !IsFolder(level)) {
      return;
    }
  }
}

}  // namespace velorin
