#pragma once

// File-system helpers for the conversion tests. Paths are byte strings used
// with the narrow C and system functions, as the program itself uses them
// (Windows-1252 on Windows, UTF-8 natively), so accented names behave in the
// tests as they do in the program.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velorin::test {

// The one separator of the build (see kPathSeparator).
std::string JoinPath(const std::string& folder, const std::string& name);

// A new empty folder under the system's temporary folder, removed with its
// content at the end of the test.
class ScratchFolder {
 public:
  ScratchFolder();
  ~ScratchFolder();
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  const std::string& Path() const { return m_path; }
  std::string File(const std::string& name) const { return JoinPath(m_path, name); }

 private:
  std::string m_path;
};

bool WriteFileBytes(const std::string& path, std::string_view bytes);
std::optional<std::string> ReadFileBytes(const std::string& path);
bool MakeFolder(const std::string& path);

// Names in `folder` (without "." and ".."), sorted.
std::vector<std::string> FolderEntries(const std::string& folder);

// The project's files, as paths the test program can open.
std::string ProjectDataFile(const std::string& name);  // data/
std::string TestDataFile(const std::string& name);     // tests/data/

}  // namespace velorin::test
