#include "replace_file.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>

#ifdef _WIN32
#include <windows.h>
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace velorin {

namespace {

#ifdef _WIN32

std::uint64_t ProcessId() noexcept { return GetCurrentProcessId(); }

// msvcrt's narrow _open takes the path in the ANSI code page, like every
// other path of the program. _O_EXCL makes it fail if the name exists.
int CreateExclusive(const char* path) noexcept {
  return _open(path, _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, _S_IREAD | _S_IWRITE);
}

std::FILE* StreamForWriting(int fd) noexcept { return _fdopen(fd, "wb"); }

void CloseDescriptor(int fd) noexcept { _close(fd); }

#else

std::uint64_t ProcessId() noexcept { return static_cast<std::uint64_t>(getpid()); }

// 0666 is reduced by the umask, as for any file the user creates.
int CreateExclusive(const char* path) noexcept {
  return open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
}

std::FILE* StreamForWriting(int fd) noexcept { return fdopen(fd, "wb"); }

void CloseDescriptor(int fd) noexcept { close(fd); }

#endif

std::uint64_t Mix(std::uint64_t x) noexcept {
  x += 0x9E3779B97F4A7C15u;
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9u;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBu;
  return x ^ (x >> 31);
}

// A name that another process, or an earlier run of this one, is unlikely to
// have taken: process id, a counter and the clock. Exclusive creation makes
// a clash harmless; it only costs another try.
std::string CandidateName(const std::string& targetPath) {
  static std::atomic<std::uint64_t> s_counter{0};
  const std::uint64_t ticks =
      static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
  const std::uint64_t value = Mix((ProcessId() << 32) ^ Mix(ticks) ^ s_counter.fetch_add(1));
  static const char kHex[] = "0123456789abcdef";
  std::string name = targetPath;
  name += '.';
  for (int shift = 44; shift >= 0; shift -= 4) name += kHex[(value >> shift) & 0xFu];
  name += ".tmp";
  return name;
}

}  // namespace

FileHandle CreateFileBeside(const std::string& targetPath, std::string& createdPath) noexcept {
  if (targetPath.find('\0') != std::string::npos) return FileHandle();
  constexpr int kAttempts = 100;
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    const std::string candidate = CandidateName(targetPath);
    const int fd = CreateExclusive(candidate.c_str());
    if (fd < 0) {
      if (errno == EEXIST) continue;  // taken: try another name
      return FileHandle();           // no such folder, no access, ...
    }
    std::FILE* stream = StreamForWriting(fd);
    if (stream == nullptr) {
      CloseDescriptor(fd);
      std::remove(candidate.c_str());
      return FileHandle();
    }
    createdPath = candidate;
    return FileHandle(stream);
  }
  return FileHandle();
}

bool ReplaceFileWith(const std::string& targetPath, const std::string& sourcePath) noexcept {
#ifdef _WIN32
  // rename() on Windows refuses an existing target; MoveFileEx replaces it.
  // While another program replaces or briefly holds the same target (a
  // second copy of this one, a virus scanner), the system refuses with
  // "access denied" for a moment, so the move is tried again for about a
  // second before it counts as failed.
  constexpr DWORD kAttempts = 20;
  for (DWORD attempt = 0; attempt < kAttempts; ++attempt) {
    if (MoveFileExA(sourcePath.c_str(), targetPath.c_str(), MOVEFILE_REPLACE_EXISTING) != 0) return true;
    Sleep(attempt * 5);
  }
  return false;
#else
  // rename() replaces the target atomically within one folder.
  return std::rename(sourcePath.c_str(), targetPath.c_str()) == 0;
#endif
}

}  // namespace velorin
