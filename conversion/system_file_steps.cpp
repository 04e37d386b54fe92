#include "system_file_steps.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdint>
#include <cstring>

#include "destination_path.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace velorin {

namespace {

constexpr char kNamePrefix[] = "velo";
constexpr char kNameSuffix[] = ".tmp";
constexpr std::size_t kNameLetters = 3;
constexpr char kLetters[] = "0123456789abcdefghijklmnopqrstuvwxyz";
constexpr std::size_t kLetterCount = sizeof kLetters - 1;
// Enough to find a free name among thousands of taken ones; a folder that
// refuses this many is full of them or refuses every name.
constexpr int kNameAttempts = 200;

static_assert(sizeof kNamePrefix - 1 + kNameLetters + sizeof kNameSuffix - 1 ==
                  sizeof "velorin.bin" - 1,
              "the new file's name is as long as velorin.bin");

std::uint64_t ProcessId() noexcept {
#ifdef _WIN32
  return GetCurrentProcessId();
#else
  return static_cast<std::uint64_t>(getpid());
#endif
}

std::uint64_t Mix(std::uint64_t x) noexcept {
  x += 0x9E3779B97F4A7C15u;
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9u;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBu;
  return x ^ (x >> 31);
}

// A name that another process, or another run of this one, is unlikely to
// try at the same moment: process id, a counter and the clock. Exclusive
// creation makes a clash harmless; it only costs another try.
std::string CandidateName() {
  static std::atomic<std::uint64_t> s_counter{0};
  const std::uint64_t ticks =
      static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
  std::uint64_t value = Mix((ProcessId() << 32) ^ Mix(ticks) ^ s_counter.fetch_add(1));
  std::string name = kNamePrefix;
  for (std::size_t i = 0; i < kNameLetters; ++i) {
    name += kLetters[value % kLetterCount];
    value /= kLetterCount;
  }
  name += kNameSuffix;
  return name;
}

bool EndsWith(const std::string& text, const char* ending) noexcept {
  const std::size_t length = std::strlen(ending);
  return text.size() >= length && text.compare(text.size() - length, length, ending) == 0;
}

// The folder part of a path that ends in velorin.bin, with its separator.
bool FolderOfTarget(const std::string& targetPath, std::string& folder) noexcept {
  if (!EndsWith(targetPath, kRecordFileName)) return false;
  folder = targetPath.substr(0, targetPath.size() - std::strlen(kRecordFileName));
  return true;
}

}  // namespace

bool IsNewRecordFileName(const std::string& name) noexcept {
  const std::size_t prefix = sizeof kNamePrefix - 1;
  const std::size_t suffix = sizeof kNameSuffix - 1;
  if (name.size() != prefix + kNameLetters + suffix) return false;
  if (name.compare(0, prefix, kNamePrefix) != 0) return false;
  if (name.compare(prefix + kNameLetters, suffix, kNameSuffix) != 0) return false;
  for (std::size_t i = prefix; i < prefix + kNameLetters; ++i) {
    if (std::memchr(kLetters, name[i], kLetterCount) == nullptr) return false;
  }
  return true;
}

FileHandle SystemFileSteps::OpenSource(const std::string& path) noexcept {
  return OpenForBinaryRead(path);
}

void SystemFileSteps::CloseSource(FileHandle& source) noexcept {
  // Read only: closing it tells nothing about the records.
  source.reset();
}

#ifdef _WIN32

namespace {

HANDLE AsHandle(void* file) noexcept { return static_cast<HANDLE>(file); }

// Removes every file named like a new record file that nobody holds open:
// the exclusive open fails while any program, a run still writing among
// them, has the file open; closing the handle removes the file. What cannot
// be removed now is left for a later run.
void RemoveLeftovers(const std::string& folder) noexcept {
  WIN32_FIND_DATAA entry;
  // The pattern also matches 8.3 short names; the long name is checked.
  HANDLE search = FindFirstFileA((folder + kNamePrefix + "*" + kNameSuffix).c_str(), &entry);
  if (search == INVALID_HANDLE_VALUE) return;
  do {
    if ((entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) continue;
    if (!IsNewRecordFileName(entry.cFileName)) continue;
    HANDLE leftover = CreateFileA((folder + entry.cFileName).c_str(), DELETE, 0, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (leftover != INVALID_HANDLE_VALUE) CloseHandle(leftover);
  } while (FindNextFileA(search, &entry));
  FindClose(search);
}

// Whether another program holds `path` open without letting others delete
// or replace it.
bool HeldByAnotherProgram(const std::string& path) noexcept {
  HANDLE probe =
      CreateFileA(path.c_str(), DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (probe == INVALID_HANDLE_VALUE) return GetLastError() == ERROR_SHARING_VIOLATION;
  CloseHandle(probe);
  return false;
}

}  // namespace

SystemFileSteps::SystemFileSteps(NewFile newFile) noexcept
    : m_newFile(newFile), m_file(INVALID_HANDLE_VALUE) {}

bool SystemFileSteps::CreateNew(const std::string& targetPath, bool& targetExists,
                                      SystemErrorCode& error) noexcept {
  targetExists = false;
  if (targetPath.find('\0') != std::string::npos || !FolderOfTarget(targetPath, m_folderPath)) {
    error = ERROR_INVALID_NAME;
    return false;
  }
  // The ANSI calls of this program, and of most others, take paths shorter
  // than MAX_PATH. Wine takes one character more, so the limit is checked
  // here, for the same outcome everywhere.
  if (targetPath.size() >= MAX_PATH) {
    error = ERROR_FILENAME_EXCED_RANGE;
    return false;
  }
  m_targetPath = targetPath;
  const DWORD attributes = GetFileAttributesA(targetPath.c_str());
  targetExists =
      attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
  RemoveLeftovers(m_folderPath);
  return CreateNamed(error);
}

bool SystemFileSteps::CreateNamed(SystemErrorCode& error) noexcept {
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    const std::string name = CandidateName();
    // Others may read the file while it grows. FILE_SHARE_DELETE lets
    // MoveFileEx rename it while this handle holds it; the clean-up of other
    // runs asks for the file alone and so never gets it. DELETE access lets
    // the run remove it through this handle.
    HANDLE file = CreateFileA((m_folderPath + name).c_str(), GENERIC_WRITE | DELETE,
                              FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
      m_file = file;
      m_name = name;
      return true;
    }
    error = GetLastError();
    if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) return false;
  }
  error = kNoFreeNewFileName;
  return false;
}

bool SystemFileSteps::Write(const unsigned char* bytes, std::size_t size,
                                  SystemErrorCode& error) noexcept {
  while (size > 0) {
    const DWORD chunk = size > (1u << 30) ? (1u << 30) : static_cast<DWORD>(size);
    DWORD written = 0;
    if (!WriteFile(AsHandle(m_file), bytes, chunk, &written, nullptr)) {
      error = GetLastError();
      return false;
    }
    if (written == 0) {
      error = ERROR_WRITE_FAULT;
      return false;
    }
    bytes += written;
    size -= written;
  }
  return true;
}

bool SystemFileSteps::FlushToDisk(SystemErrorCode& error) noexcept {
  if (FlushFileBuffers(AsHandle(m_file))) return true;
  error = GetLastError();
  return false;
}

bool SystemFileSteps::PutInPlace(SystemErrorCode& error) noexcept {
  // Write-through: the move returns once the new name is on the disk. While
  // another program replaces or briefly holds the same target (a second copy
  // of this one, a virus scanner), the system refuses for a moment, so the
  // move is tried again for about a second before it counts as failed.
  const std::string source = m_folderPath + m_name;
  constexpr DWORD kAttempts = 20;
  for (DWORD attempt = 0; attempt < kAttempts; ++attempt) {
    if (MoveFileExA(source.c_str(), m_targetPath.c_str(),
                    MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
      m_placed = true;
      return true;
    }
    error = GetLastError();
    if (error != ERROR_ACCESS_DENIED && error != ERROR_SHARING_VIOLATION) return false;
    Sleep(attempt * 5);
  }
  // The system says "access denied" for a target that another program has
  // open; the user must learn that the file is in use.
  if (error == ERROR_ACCESS_DENIED && HeldByAnotherProgram(m_targetPath)) {
    error = ERROR_SHARING_VIOLATION;
  }
  return false;
}

bool SystemFileSteps::FlushFolder(SystemErrorCode&) noexcept {
  // The write-through move has already put the new name on the disk.
  return true;
}

bool SystemFileSteps::Close(std::string& leftoverPath, SystemErrorCode& error) noexcept {
  if (m_file == INVALID_HANDLE_VALUE) return true;
  bool removed = true;
  if (!m_placed) {
    // Marked through the handle, the file goes when the handle closes, with
    // no moment in which another program could take its name.
    FILE_DISPOSITION_INFO disposition{TRUE};
    const bool marked = SetFileInformationByHandle(AsHandle(m_file), FileDispositionInfo,
                                                   &disposition, sizeof disposition) != 0;
    CloseHandles();
    const std::string path = m_folderPath + m_name;
    if (!marked && !DeleteFileA(path.c_str()) && GetLastError() != ERROR_FILE_NOT_FOUND) {
      leftoverPath = path;
      error = GetLastError();
      removed = false;
    }
  } else {
    CloseHandles();
  }
  m_name.clear();
  return removed;
}

void SystemFileSteps::CloseHandles() noexcept {
  if (m_file == INVALID_HANDLE_VALUE) return;
  // Everything written has been flushed or the file is being dropped: the
  // close has nothing left to report.
  CloseHandle(AsHandle(m_file));
  m_file = INVALID_HANDLE_VALUE;
}

#else  // POSIX

namespace {

// Removes the leftover `name` in `folder` unless a run holds it locked or
// it belongs to another user: in a shared folder, root could remove the
// file of any user's run, and another user's leftover is theirs to clear.
// The lock is taken on an open file, so the name is checked again to still
// be that file before it goes; what cannot be removed now is left for a
// later run.
void RemoveIfAbandoned(int folder, const char* name) noexcept {
  // Opened for writing, as NFS grants an exclusive lock only then (nothing
  // is written); one that the user may only read is opened for reading.
  int file = openat(folder, name, O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (file < 0 && errno == EACCES) file = openat(folder, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (file < 0) return;
  struct stat held {};
  struct stat named {};
  if (fstat(file, &held) == 0 && S_ISREG(held.st_mode) && held.st_uid == geteuid() &&
      flock(file, LOCK_EX | LOCK_NB) == 0 &&
      fstatat(folder, name, &named, AT_SYMLINK_NOFOLLOW) == 0 && named.st_dev == held.st_dev &&
      named.st_ino == held.st_ino) {
    // Whether it went or not, nothing here depends on it.
    (void)unlinkat(folder, name, 0);
  }
  close(file);
}

void RemoveLeftovers(int folder) noexcept {
  // fdopendir takes over the descriptor it is given: a copy of the folder's.
  const int scan = openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (scan < 0) return;
  DIR* entries = fdopendir(scan);
  if (entries == nullptr) {
    close(scan);
    return;
  }
  while (const dirent* entry = readdir(entries)) {
    if (IsNewRecordFileName(entry->d_name)) RemoveIfAbandoned(folder, entry->d_name);
  }
  closedir(entries);
}

// Locks a new file against the clean-up of other runs. False when the
// clean-up of another run got it first and so removes it. A file system
// without locks refuses them to the clean-up too, so the file is safe then.
bool HoldAgainstCleanUp(int file) noexcept {
  if (flock(file, LOCK_EX | LOCK_NB) != 0) return errno != EWOULDBLOCK;
  struct stat status {};
  return fstat(file, &status) != 0 || status.st_nlink > 0;
}

std::string DescriptorLink(int file) { return "/proc/self/fd/" + std::to_string(file); }

}  // namespace

SystemFileSteps::SystemFileSteps(NewFile newFile) noexcept : m_newFile(newFile) {}

bool SystemFileSteps::CreateNew(const std::string& targetPath, bool& targetExists,
                                      SystemErrorCode& error) noexcept {
  targetExists = false;
  if (targetPath.find('\0') != std::string::npos || !FolderOfTarget(targetPath, m_folderPath)) {
    error = EINVAL;
    return false;
  }
  // The calls below name files relative to the folder, and an unnamed file
  // meets its path only at the end; but a velorin.bin longer than the
  // system's limit would be out of reach of every program that opens it by
  // its path.
  if (targetPath.size() >= PATH_MAX) {
    error = ENAMETOOLONG;
    return false;
  }
  m_targetPath = targetPath;
  m_folder = open(m_folderPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (m_folder < 0) {
    error = errno;
    return false;
  }
  struct stat previous {};
  if (fstatat(m_folder, kRecordFileName, &previous, 0) == 0 && S_ISREG(previous.st_mode)) {
    targetExists = true;
    m_keepMode = true;
    m_mode = static_cast<unsigned>(previous.st_mode & 0777);
  }
  RemoveLeftovers(m_folder);
  bool unsupported = true;
  if (m_newFile == NewFile::UnnamedWherePossible && CreateUnnamed(unsupported, error)) return true;
  if (unsupported && CreateNamed(error)) return true;
  CloseHandles();
  return false;
}

bool SystemFileSteps::CreateUnnamed(bool& unsupported, SystemErrorCode& error) noexcept {
  unsupported = true;
#ifdef O_TMPFILE
  // 0666 is reduced by the umask, as for any file the user creates.
  const int file = openat(m_folder, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
  if (file < 0) {
    // A file system or kernel without unnamed files says so in one of these
    // ways; any other refusal would refuse a named file too.
    unsupported = errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL;
    error = errno;
    return false;
  }
  // Its name comes through /proc at the end; without /proc, name it now.
  struct stat status {};
  if (stat(DescriptorLink(file).c_str(), &status) != 0) {
    close(file);
    return false;
  }
  // Nobody can open it before it is named, but from then on the clean-up of
  // other runs can: the lock is taken now. A refused lock is refused to the
  // clean-up too.
  (void)flock(file, LOCK_EX | LOCK_NB);
  m_file = file;
  return true;
#else
  (void)error;
  return false;
#endif
}

bool SystemFileSteps::CreateNamed(SystemErrorCode& error) noexcept {
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    const std::string name = CandidateName();
    const int file = openat(m_folder, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (file < 0) {
      error = errno;
      if (error == EEXIST) continue;
      return false;
    }
    if (!HoldAgainstCleanUp(file)) {
      close(file);  // the other run removes it
      continue;
    }
    m_file = file;
    m_name = name;
    return true;
  }
  error = kNoFreeNewFileName;
  return false;
}

bool SystemFileSteps::NameUnnamed(SystemErrorCode& error) noexcept {
  const std::string link = DescriptorLink(m_file);
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    const std::string name = CandidateName();
    if (linkat(AT_FDCWD, link.c_str(), m_folder, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
      m_name = name;
      return true;
    }
    error = errno;
    if (error != EEXIST) return false;
  }
  error = kNoFreeNewFileName;
  return false;
}

bool SystemFileSteps::Write(const unsigned char* bytes, std::size_t size,
                                  SystemErrorCode& error) noexcept {
  const std::size_t blockSize = size;
  while (size > 0) {
    const ssize_t written = write(m_file, bytes, size);
    if (written < 0) {
      if (errno == EINTR) continue;
      error = errno;
      return false;
    }
    if (written == 0) {
      error = EIO;
      return false;
    }
    bytes += written;
    size -= static_cast<std::size_t>(written);
  }
  StartWriteOut(blockSize);
  return true;
}

void SystemFileSteps::StartWriteOut(std::size_t blockSize) noexcept {
  const off_t blockStart = m_writtenBytes;
  m_writtenBytes += static_cast<off_t>(blockSize);
#if defined(__linux__)
  // The block starts on its way to the disk now, while the next ones are
  // built, so that FlushToDisk waits for the last one or two rather than
  // for all of them: the disk works while the program does. A refusal (a
  // file system without write-out of a range, say) changes nothing but
  // that: the block stays in the page cache as before, and fsync, which
  // Linux tells of every write-out error since the file was opened, reports
  // what matters. So the outcome is looked at and let go.
  if (sync_file_range(m_file, blockStart, static_cast<off_t>(blockSize), SYNC_FILE_RANGE_WRITE) != 0) return;
#else
  static_cast<void>(blockStart);
#endif
}

bool SystemFileSteps::FlushToDisk(SystemErrorCode& error) noexcept {
  // The bits are set only now, so that a leftover of a run killed while
  // writing can still be opened by the clean-up of the next run.
  if (m_keepMode && fchmod(m_file, static_cast<mode_t>(m_mode)) != 0) {
    error = errno;
    return false;
  }
  if (fsync(m_file) == 0) return true;
  error = errno;
  return false;
}

bool SystemFileSteps::PutInPlace(SystemErrorCode& error) noexcept {
  // An unnamed file needs a name of its own first: a link cannot replace an
  // existing file. It keeps its lock, so the clean-up of other runs leaves
  // it alone for the moment it has that name.
  if (m_name.empty() && !NameUnnamed(error)) return false;
  if (renameat(m_folder, m_name.c_str(), m_folder, kRecordFileName) != 0) {
    error = errno;
    return false;
  }
  m_placed = true;
  m_name.clear();
  return true;
}

bool SystemFileSteps::FlushFolder(SystemErrorCode& error) noexcept {
  if (fsync(m_folder) == 0) return true;
  // EINVAL: this file system cannot flush a folder at all; there is nothing
  // more a program can do for it.
  if (errno == EINVAL) return true;
  error = errno;
  return false;
}

bool SystemFileSteps::Close(std::string& leftoverPath, SystemErrorCode& error) noexcept {
  bool removed = true;
  if (!m_placed && !m_name.empty() && m_folder >= 0) {
    // Removed while the lock is still held, so no other run's clean-up
    // meets it half-way.
    if (unlinkat(m_folder, m_name.c_str(), 0) != 0 && errno != ENOENT) {
      leftoverPath = m_folderPath + m_name;
      error = errno;
      removed = false;
    }
  }
  m_name.clear();
  CloseHandles();
  return removed;
}

void SystemFileSteps::CloseHandles() noexcept {
  // The new file has been flushed, or it is being dropped; and the folder
  // was only read: neither close has anything left to report.
  if (m_file >= 0) close(m_file);
  if (m_folder >= 0) close(m_folder);
  m_file = -1;
  m_folder = -1;
}

#endif

SystemFileSteps::~SystemFileSteps() {
  std::string leftoverPath;
  SystemErrorCode error = 0;
  (void)Close(leftoverPath, error);
}

}  // namespace velorin
