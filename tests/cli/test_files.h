#pragma once

// Files and folders for the command-line tests, through the narrow C and
// system calls the program itself uses, so that both builds treat the path
// bytes the same way.

#include <string>

namespace velorin::testing {

// A fresh, empty folder of a unique name under the system's temporary
// folder, removed with everything in it when the object goes away.
class ScratchFolder {
 public:
  ScratchFolder();
  ~ScratchFolder();
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  const std::string& path() const { return m_path; }
  // `name` inside the folder, joined with the separator the build uses.
  std::string operator/(const std::string& name) const;

 private:
  std::string m_path;
};

// Each returns false (or an empty text) on failure; tests assert on it.
bool WriteBytes(const std::string& path, const std::string& bytes);
bool ReadBytes(const std::string& path, std::string& bytes);
bool MakeFolder(const std::string& path);

}  // namespace velorin::testing
