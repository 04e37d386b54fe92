#pragma once

// The folder check's file-system operations on Windows, through the W
// functions, so that a folder is tested and created under exactly the name
// the user gave, whatever the ANSI code page. The message box is window
// code and is supplied by the picker (a derived class). The paths are UTF-8
// (wide_text.h).

#include <string>

#include "folder_choice.h"

namespace velorin {

class WindowsFolderOperations : public FolderChoiceOperations {
 public:
  // True for an existing folder or file (GetFileAttributesW succeeds), as
  // the C run time's _access(path, 0) answers; false for the empty path and
  // for a path that is no UTF-8.
  bool Exists(const std::string& path) noexcept override;

  // Creates every missing level of `path` up to its last backslash with
  // CreateDirectoryW, from the first level down (a drive and the root are
  // no levels), as the image-help library's MakeSureDirectoryPathExists
  // did, which has no W form. Stops at a level that can be neither made nor
  // found; reports nothing, as the check tests for the folder afterwards.
  void CreateFolderPath(const std::string& path) noexcept override;
};

}  // namespace velorin
