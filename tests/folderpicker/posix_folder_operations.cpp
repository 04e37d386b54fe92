#include "posix_folder_operations.h"

#include <unistd.h>

#include <filesystem>
#include <system_error>
#include <utility>

namespace velorin {

PosixFolderOperations::PosixFolderOperations(std::string root) noexcept
    : m_root(std::move(root)) {}

std::string PosixFolderOperations::MapPath(const std::string& path) const noexcept {
  if (path.empty()) {
    return {};
  }
  std::string mapped = m_root;
  mapped += '/';
  for (char c : path) {
    mapped += c == '\\' ? '/' : c;
  }
  return mapped;
}

bool PosixFolderOperations::Exists(const std::string& path) noexcept {
  const std::string mapped = MapPath(path);
  // access() fails with ENOENT for the empty path, and for a missing entry;
  // every failure means "does not exist" to the check.
  return !mapped.empty() && access(mapped.c_str(), F_OK) == 0;
}

void PosixFolderOperations::CreateFolderPath(const std::string& path) noexcept {
  const std::string::size_type lastSeparator = path.rfind('\\');
  if (lastSeparator == std::string::npos) {
    return;
  }
  const std::string folders = MapPath(path.substr(0, lastSeparator + 1));
  std::error_code error;
  // The outcome is not reported: the check tests for the folder afterwards,
  // which also covers a level that exists as a file.
  (void)std::filesystem::create_directories(folders, error);
}

}  // namespace velorin
