/*
 * Claims a folder by trying names built from the process id and a counter, and keeps the first one
 * it creates; the path stays empty if none could be made.
 */
#pragma once

// A fresh, empty folder under the system's temporary folder for one test,
// removed with everything in it when the object goes.

#include <filesystem>
#include <string>
#include <system_error>

#ifdef _WIN32
#include <process.h>
#else
#include <unistd.h>
#endif

#include <gtest/gtest.h>

namespace velorin {

class TemporaryFolder {
 public:
  TemporaryFolder() {
    std::error_code error;
    const std::filesystem::path temp = std::filesystem::temp_directory_path(error);
    EXPECT_FALSE(error) << error.message();
    for (int attempt = 0; attempt < 1000 && m_path.empty(); ++attempt) {
      const std::filesystem::path candidate =
          temp / ("velorin-picker-" + std::to_string(ProcessId()) + "-" + std::to_string(attempt));
      // create_directory returns false for a folder that already exists, so a leftover "-0" is
      // passed over and "-1" tried next.
      if (std::filesystem::create_directory(candidate, error)) m_path = candidate;
    }
    EXPECT_FALSE(m_path.empty()) << "no fresh folder could be made under " << temp;
  }
  ~TemporaryFolder() {
    std::error_code error;
    // The error_code overload reports a failed removal without throwing from the destructor.
    if (!m_path.empty()) std::filesystem::remove_all(m_path, error);
  }
  // A copy would delete the folder while the other object still uses it.
  TemporaryFolder(const TemporaryFolder&) = delete;
  TemporaryFolder& operator=(const TemporaryFolder&) = delete;

  const std::filesystem::path& Path() const { return m_path; }

 private:
  static int ProcessId() {
#ifdef _WIN32
    return _getpid();
#else
    return static_cast<int>(getpid());
#endif
  }

  std::filesystem::path m_path;
};

}  // namespace velorin
