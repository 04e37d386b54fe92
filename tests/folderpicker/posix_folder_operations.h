#pragma once

// The folder check's file-system operations on a POSIX system, so that the
// check runs against a real file system in the native build. The check's
// Windows paths are placed under a root folder, each backslash taken as '/':
// "C:\a\b" under root "/tmp/x" is "/tmp/x/C:/a/b". The message box is left
// to a derived class (the tests answer it).

#include <string>

#include "folder_choice.h"

namespace velorin {

class PosixFolderOperations : public FolderChoiceOperations {
 public:
  // `root` is an existing folder given as a POSIX path.
  explicit PosixFolderOperations(std::string root) noexcept;

  // access(F_OK) on the mapped path: true for an existing folder or file.
  // The empty path names nothing and is false, as it is on Windows.
  bool Exists(const std::string& path) noexcept override;

  // Like MakeSureDirectoryPathExists: creates every missing level of the
  // mapped path up to the last backslash of `path` (nothing when it holds
  // none); the part after that backslash is taken as a file name and left
  // alone. Failures are silent.
  void CreateFolderPath(const std::string& path) noexcept override;

  // The POSIX path that `path` stands for under the root; empty for the
  // empty path. Never throws beyond allocation.
  std::string MapPath(const std::string& path) const noexcept;

 private:
  std::string m_root;
};

}  // namespace velorin
