#pragma once

// The folder check's file-system operations on Windows: the C run time's
// existence test and the image-help library's folder creation. The message
// box is window code and is supplied by the picker (a derived class). The
// paths are in the ANSI code page, as these ANSI functions take them.

#include <string>

#include "folder_choice.h"

namespace velorin {

class WindowsFolderOperations : public FolderChoiceOperations {
 public:
  // _access(path, 0) == 0: true for an existing folder or file.
  bool Exists(const std::string& path) noexcept override;

  // MakeSureDirectoryPathExists(path): creates every missing level up to the
  // last backslash. Its result is not reported (see the definition).
  void CreateFolderPath(const std::string& path) noexcept override;
};

}  // namespace velorin
