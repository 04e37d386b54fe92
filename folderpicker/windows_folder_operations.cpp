#include "windows_folder_operations.h"

#include <io.h>
// clang-format off
#include <windows.h>
#include <imagehlp.h>
// clang-format on

namespace velorin {

bool WindowsFolderOperations::Exists(const std::string& path) noexcept {
  // Mode 0 asks for existence only; -1 (ENOENT, EINVAL...) means "missing".
  return _access(path.c_str(), 0) == 0;
}

void WindowsFolderOperations::CreateFolderPath(const std::string& path) noexcept {
  // FALSE only says that some level could not be made; the check decides by
  // testing for the folder again, which also accepts a folder that appeared
  // meanwhile.
  (void)MakeSureDirectoryPathExists(path.c_str());
}

}  // namespace velorin
