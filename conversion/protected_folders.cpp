#include "protected_folders.h"

#include "destination_path.h"

#ifdef _WIN32
// clang-format off
#include <windows.h>
#include <knownfolders.h>
#include <objbase.h>
#include <shlobj.h>
// clang-format on

#include "utf16.h"
#endif

namespace velorin {

namespace {

char AsciiLower(char c) noexcept { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Whether `path` is `folder` or lies below it: the same letters (ASCII case
// aside), then the end or a separator.
bool LiesIn(const std::string& path, const std::string& folder) noexcept {
  if (folder.empty() || path.size() < folder.size()) return false;
  for (std::size_t i = 0; i < folder.size(); ++i) {
    if (AsciiLower(path[i]) != AsciiLower(folder[i])) return false;
  }
  return path.size() == folder.size() || path[folder.size()] == kPathSeparator ||
         folder.back() == kPathSeparator;
}

bool HasDriveLetter(const std::string& path) noexcept {
  return path.size() >= 3 && path[1] == ':' && path[2] == kPathSeparator &&
         ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'));
}

#ifdef _WIN32

// A known folder's path in UTF-8; empty when the system has no such folder.
std::string KnownFolder(const KNOWNFOLDERID& id) {
  PWSTR wide = nullptr;
  // "The calling process is responsible for freeing this resource once it
  // is no longer needed by calling CoTaskMemFree, whether
  // SHGetKnownFolderPath succeeds or not."
  const HRESULT found = SHGetKnownFolderPath(id, 0, nullptr, &wide);
  std::string path;
  if (SUCCEEDED(found) && wide != nullptr && !Utf8FromUtf16(wide, path)) path.clear();
  CoTaskMemFree(wide);
  while (path.size() > 3 && path.back() == kPathSeparator) path.pop_back();
  return path;
}

#endif

}  // namespace

ProtectedFolders SystemProtectedFolders() {
  ProtectedFolders folders;
#ifdef _WIN32
  // A 32-bit program on a 64-bit Windows gets the x86 folder for
  // FOLDERID_ProgramFiles; FOLDERID_ProgramFilesX64 names the other one
  // there, and fails where there is none.
  for (const KNOWNFOLDERID* id :
       {&FOLDERID_ProgramFiles, &FOLDERID_ProgramFilesX86, &FOLDERID_ProgramFilesX64}) {
    std::string folder = KnownFolder(*id);
    if (folder.empty()) continue;
    bool listed = false;
    for (const std::string& other : folders.programFiles) {
      listed = listed || (other.size() == folder.size() && LiesIn(folder, other));
    }
    if (!listed) folders.programFiles.push_back(std::move(folder));
  }
  const std::string local = KnownFolder(FOLDERID_LocalAppData);
  if (!local.empty()) folders.virtualStore = local + kPathSeparator + "VirtualStore";
#endif
  return folders;
}

bool ResolveFullPath(const std::string& path, std::string& full, SystemErrorCode& error) {
#ifdef _WIN32
  std::wstring wide;
  if (!Utf16FromUtf8(path, wide) || wide.empty()) {
    error = ERROR_INVALID_NAME;
    return false;
  }
  // "If the lpBuffer buffer is too small to contain the path, the return
  // value is the size, in TCHARs, of the buffer that is required to hold
  // the path and the terminating null character"; asked first, so that no
  // length is cut.
  const DWORD needed = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
  if (needed == 0) {
    error = GetLastError();
    return false;
  }
  std::wstring resolved(needed, L'\0');
  const DWORD length = GetFullPathNameW(wide.c_str(), needed, resolved.data(), nullptr);
  if (length == 0 || length >= needed) {
    error = length == 0 ? GetLastError() : ERROR_INSUFFICIENT_BUFFER;
    return false;
  }
  resolved.resize(length);
  if (!Utf8FromUtf16(resolved, full)) {
    error = ERROR_NO_UNICODE_TRANSLATION;
    return false;
  }
  return true;
#else
  (void)error;
  full = path;
  return true;
#endif
}

std::string AbsolutePath(const std::string& path) {
  std::string full;
  SystemErrorCode ignored = 0;
  return ResolveFullPath(path, full, ignored) ? full : path;
}

std::string ProgramFilesFolderOf(const std::string& path, const ProtectedFolders& folders) {
  for (const std::string& folder : folders.programFiles) {
    if (LiesIn(path, folder)) return folder;
  }
  return std::string();
}

std::string ExistingVirtualStoreCopy(const std::string& path) {
#ifdef _WIN32
  const std::string copy = VirtualStoreCopyOf(AbsolutePath(path), SystemProtectedFolders());
  std::wstring wide;
  if (copy.empty() || !Utf16FromUtf8(copy, wide)) return std::string();
  const DWORD attributes = GetFileAttributesW(wide.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    return std::string();
  }
  return copy;
#else
  (void)path;
  return std::string();
#endif
}

std::string VirtualStoreCopyOf(const std::string& path, const ProtectedFolders& folders) {
  if (folders.virtualStore.empty() || !HasDriveLetter(path) || ProgramFilesFolderOf(path, folders).empty()) {
    return std::string();
  }
  return folders.virtualStore + path.substr(2);
}

}  // namespace velorin
