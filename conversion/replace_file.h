#pragma once

// The two file-system steps whose system calls differ between Windows and
// POSIX: creating a file that no other process can have created too, and
// putting a finished file in place of another.

#include <string>

#include "file_handle.h"

namespace velorin {

// Creates a new, empty file next to `targetPath` (in the same folder, its name
// being `targetPath` followed by a unique suffix) and opens it for binary
// writing. The creation is exclusive, so two programs converting into the
// same folder at the same time never share a file. On POSIX the file gets
// the usual permission bits (0666 minus the umask). On success returns the
// stream and sets `createdPath`; on failure returns null and leaves nothing
// behind. Does not throw.
FileHandle CreateFileBeside(const std::string& targetPath, std::string& createdPath) noexcept;

// Puts the file `sourcePath` in place of `targetPath`, replacing an existing
// file of that name in one step; `sourcePath` no longer exists afterwards.
// False when the system refuses (then both files stay as they were); on
// Windows only after retrying for about a second, as a replacement can be
// refused for a moment while another program uses the target.
bool ReplaceFileWith(const std::string& targetPath, const std::string& sourcePath) noexcept;

}  // namespace velorin
