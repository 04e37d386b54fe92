/*
 * Builds throwaway folders and moves whole files in binary mode, so bytes pass unchanged on
 * Windows too. A ScratchFolder settles its path, clears it, then creates it through MakeFolder.
 * Paths from operator/ feed WriteBytes and ReadBytes, and are good only while that object lives.
 */
#include "test_files.h"

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <system_error>

#ifdef _WIN32
#include <direct.h>
#include <process.h>
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "element_file.h"

namespace velorin::testing {
namespace {

int ProcessId() {
#ifdef _WIN32
  return _getpid();
#else
  return static_cast<int>(getpid());
#endif
}

}  // namespace

ScratchFolder::ScratchFolder() {
  // The process id separates concurrent runs, the counter objects within one run.
  static std::atomic<int> counter{0};
  std::error_code error;
  const std::filesystem::path base = std::filesystem::temp_directory_path(error);
  const std::string name = "velorin-cli-" + std::to_string(ProcessId()) + "-" +
                           std::to_string(counter++);
  // Trailing separators go first: "/tmp/" becomes "/tmp", and "/" becomes empty, still giving a
  // root path.
  m_path = (error ? std::filesystem::path(".") : base).string();
  while (!m_path.empty() && (m_path.back() == '/' || m_path.back() == '\\')) m_path.pop_back();
  m_path += kPathSeparator;
  m_path += name;
  // Leftovers under a reused process id would make MakeFolder fail.
  std::filesystem::remove_all(m_path, error);
  MakeFolder(m_path);
}

ScratchFolder::~ScratchFolder() {
  std::error_code error;
  std::filesystem::remove_all(m_path, error);
}

std::string ScratchFolder::operator/(const std::string& name) const {
  return m_path + kPathSeparator + name;
}

bool WriteBytes(const std::string& path, const std::string& bytes) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return false;
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  // fclose flushes buffered bytes, so it can fail after a full fwrite; calling it first closes the
  // file either way.
  return std::fclose(file) == 0 && written;
}

bool ReadBytes(const std::string& path, std::string& bytes) {
  bytes.clear();
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return false;
  char buffer[65536];
  std::size_t got = 0;
  while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) bytes.append(buffer, got);
  // fread returns 0 at the end and on error alike; only ferror tells them apart.
  const bool complete = !std::ferror(file);
  std::fclose(file);
  return complete;
}

bool MakeFolder(const std::string& path) {
#ifdef _WIN32
  return _mkdir(path.c_str()) == 0;
#else
  return mkdir(path.c_str(), 0755) == 0;
#endif
}

}  // namespace velorin::testing
