#include "system_file_steps.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdint>
#include <cstring>

#include "destination_path.h"

#ifdef _WIN32
// clang-format off
#include <windows.h>
#include <restartmanager.h>
// clang-format on

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <memory>
#include <new>

#include "utf16.h"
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

// The new file's UTF-8 name (letters and digits) for the W functions.
std::wstring WideName(const std::string& name) {
  return std::wstring(name.begin(), name.end());
}

// Removes every file named like a new record file that nobody holds open:
// the exclusive open fails while any program, a run still writing among
// them, has the file open; closing the handle removes the file. What cannot
// be removed now is left for a later run.
void RemoveLeftovers(const std::wstring& folder) noexcept {
  WIN32_FIND_DATAW entry;
  // The pattern also matches 8.3 short names; the long name is checked.
  const std::wstring pattern = folder + WideName(kNamePrefix) + L"*" + WideName(kNameSuffix);
  HANDLE search = FindFirstFileW(pattern.c_str(), &entry);
  if (search == INVALID_HANDLE_VALUE) return;
  do {
    if ((entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) continue;
    std::string name;
    if (!Utf8FromUtf16(entry.cFileName, name) || !IsNewRecordFileName(name)) continue;
    HANDLE leftover = CreateFileW((folder + entry.cFileName).c_str(), DELETE, 0, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (leftover != INVALID_HANDLE_VALUE) CloseHandle(leftover);
  } while (FindNextFileW(search, &entry));
  FindClose(search);
}

// The waiting of the replacement: pauses from kFirstPause, doubled each
// time up to kLongestPause, about kWaitBudget in all.
constexpr unsigned kFirstPause = 10;
constexpr unsigned kLongestPause = 1000;
constexpr unsigned kWaitBudget = 5000;

// Errors with which a system or a file system says that it does not rename
// through a handle at all (an older redirector, a file system driver of
// another maker), as opposed to refusing this rename.
bool MeansRenameByHandleUnsupported(DWORD error) noexcept {
  return error == ERROR_INVALID_PARAMETER || error == ERROR_NOT_SUPPORTED ||
         error == ERROR_INVALID_FUNCTION || error == ERROR_CALL_NOT_IMPLEMENTED;
}

// Errors with which the system refuses to flush a handle of a folder:
// FlushFileBuffers is documented for files and volumes only.
bool MeansFolderFlushRefused(DWORD error) noexcept {
  return error == ERROR_ACCESS_DENIED || error == ERROR_INVALID_FUNCTION ||
         error == ERROR_INVALID_PARAMETER || error == ERROR_NOT_SUPPORTED ||
         error == ERROR_INVALID_HANDLE;
}

// The system itself, for every SystemFileSteps not given a stand-in.
class TheSystem final : public ReplacementSystem {};
TheSystem s_theSystem;

}  // namespace

void ReplacementSystem::Pause(unsigned milliseconds) noexcept { Sleep(milliseconds); }

std::string ReplacementSystem::ProgramsHolding(const std::string& path) noexcept {
  // The Restart Manager came with Windows Vista. Loaded from the system's
  // own folder only, so that no file of that name beside the program (a
  // download folder) is loaded instead; a Windows that cannot load it that
  // way names nothing.
  HMODULE library = LoadLibraryExW(L"rstrtmgr.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
  if (library == nullptr) return std::string();
  using StartSession = DWORD(WINAPI*)(DWORD*, DWORD, WCHAR*);
  using RegisterResources = DWORD(WINAPI*)(DWORD, UINT, LPCWSTR*, UINT, RM_UNIQUE_PROCESS*, UINT,
                                           LPCWSTR*);
  using GetList = DWORD(WINAPI*)(DWORD, UINT*, UINT*, RM_PROCESS_INFO*, DWORD*);
  using EndSession = DWORD(WINAPI*)(DWORD);
  const auto start = reinterpret_cast<StartSession>(
      reinterpret_cast<void*>(GetProcAddress(library, "RmStartSession")));
  const auto add = reinterpret_cast<RegisterResources>(
      reinterpret_cast<void*>(GetProcAddress(library, "RmRegisterResources")));
  const auto list =
      reinterpret_cast<GetList>(reinterpret_cast<void*>(GetProcAddress(library, "RmGetList")));
  const auto end =
      reinterpret_cast<EndSession>(reinterpret_cast<void*>(GetProcAddress(library, "RmEndSession")));
  std::string names;
  std::wstring wide;
  DWORD session = 0;
  WCHAR key[CCH_RM_SESSION_KEY + 1] = {};
  if (start != nullptr && add != nullptr && list != nullptr && end != nullptr &&
      Utf16FromUtf8(path, wide) && start(&session, 0, key) == ERROR_SUCCESS) {
    LPCWSTR files[] = {wide.c_str()};
    RM_PROCESS_INFO found[8];
    UINT needed = 0;
    UINT count = static_cast<UINT>(std::size(found));
    DWORD reasons = 0;
    // ERROR_MORE_DATA: more programs than room; the first ones are named.
    const DWORD listed = add(session, 1, files, 0, nullptr, 0, nullptr) == ERROR_SUCCESS
                             ? list(session, &needed, &count, found, &reasons)
                             : ERROR_INVALID_HANDLE;
    if (listed == ERROR_SUCCESS || listed == ERROR_MORE_DATA) {
      for (UINT i = 0; i < count && i < std::size(found); ++i) {
        const std::string name = ShownUtf8FromUtf16(found[i].strAppName);
        if (name.empty() || names.find(name) != std::string::npos) continue;
        if (!names.empty()) names += ", ";
        names += name;
      }
    }
    // The session ends with the process all the same.
    (void)end(session);
  }
  (void)FreeLibrary(library);
  return names;
}

SystemFileSteps::SystemFileSteps(NewFile newFile) noexcept
    : SystemFileSteps(newFile, s_theSystem) {}

SystemFileSteps::SystemFileSteps(NewFile newFile, ReplacementSystem& system) noexcept
    : m_newFile(newFile), m_file(INVALID_HANDLE_VALUE), m_system(&system) {}

bool SystemFileSteps::CreateNew(const std::string& targetPath, bool& targetExists,
                                SystemErrorCode& error) noexcept {
  targetExists = false;
  if (!FolderOfTarget(targetPath, m_folderPath) || !Utf16FromUtf8(targetPath, m_targetWide) ||
      !Utf16FromUtf8(m_folderPath, m_folderWide)) {
    error = ERROR_INVALID_NAME;
    return false;
  }
  // The W functions take longer paths only with the "\\?\" prefix or where
  // long paths are switched on, and Orbilune, like most programs, opens
  // velorin.bin by a path shorter than MAX_PATH. Wine takes one character
  // more, so the limit is checked here, for the same outcome everywhere.
  if (m_targetWide.size() >= MAX_PATH) {
    error = ERROR_FILENAME_EXCED_RANGE;
    return false;
  }
  m_targetPath = targetPath;
  const DWORD attributes = GetFileAttributesW(m_targetWide.c_str());
  targetExists =
      attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
  RemoveLeftovers(m_folderWide);
  return CreateNamed(error);
}

bool SystemFileSteps::CreateNamed(SystemErrorCode& error) noexcept {
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    const std::string name = CandidateName();
    // Others may read the file while it grows. FILE_SHARE_DELETE lets
    // MoveFileExW rename it while this handle holds it; the clean-up of
    // other runs asks for the file alone and so never gets it. DELETE access
    // lets the run rename it and remove it through this handle: "a file
    // created with DELETE access can be renamed with that handle but not
    // with any other handle" where the folder grants this user no delete.
    HANDLE file = CreateFileW((m_folderWide + WideName(name)).c_str(), GENERIC_WRITE | DELETE,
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

SystemFileSteps::TargetState SystemFileSteps::ExamineTarget() const noexcept {
  const DWORD attributes = GetFileAttributesW(m_targetWide.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return TargetState::Absent;
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return TargetState::Folder;
  // Windows refuses to replace a read-only file; Wine replaces it, so it is
  // told here for both alike.
  if ((attributes & FILE_ATTRIBUTE_READONLY) != 0) return TargetState::ReadOnly;
  // Replacing asks for DELETE access to velorin.bin: a program that holds it
  // without FILE_SHARE_DELETE refuses it (a sharing violation), and so does
  // a folder or a file whose security gives this user no delete (access
  // denied). The link itself is examined, as the rename replaces it. Wine
  // replaces a file that another program holds, so the rename waits on this
  // answer there as Windows makes it wait.
  HANDLE probe = CreateFileW(m_targetWide.c_str(), DELETE,
                             FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                             OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (probe != INVALID_HANDLE_VALUE) {
    CloseHandle(probe);
    return TargetState::Free;
  }
  const DWORD error = GetLastError();
  if (error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION) {
    return TargetState::HeldOpen;
  }
  return error == ERROR_ACCESS_DENIED ? TargetState::Denied : TargetState::Free;
}

bool SystemFileSteps::Rename(SystemErrorCode& error) noexcept {
  if (!m_renameByHandleRefused) {
    // FILE_RENAME_INFO: "ReplaceIfExists: If this field is TRUE and the
    // target file exists then the target file will be replaced by the
    // source file"; FileName: "An absolute path (drive, directory, and
    // filename)" or "A path relative to the process's current directory",
    // with RootDirectory "set to NULL".
    const std::size_t nameBytes = m_targetWide.size() * sizeof(wchar_t);
    const std::size_t size = offsetof(FILE_RENAME_INFO, FileName) + nameBytes + sizeof(wchar_t);
    std::unique_ptr<unsigned char[]> block(new (std::nothrow) unsigned char[size]());
    if (block) {
      auto* info = reinterpret_cast<FILE_RENAME_INFO*>(block.get());
      info->ReplaceIfExists = TRUE;
      info->RootDirectory = nullptr;
      info->FileNameLength = static_cast<DWORD>(nameBytes);
      std::memcpy(info->FileName, m_targetWide.c_str(), nameBytes + sizeof(wchar_t));
      if (SetFileInformationByHandle(AsHandle(m_file), FileRenameInfo, info,
                                     static_cast<DWORD>(size))) {
        return true;
      }
      error = GetLastError();
      if (!MeansRenameByHandleUnsupported(error)) return false;
    }
    // Where the system does not rename through a handle, the documented
    // rename by the two names does it, for this and every later try.
    m_renameByHandleRefused = true;
  }
  const std::wstring source = m_folderWide + WideName(m_name);
  // "MOVEFILE_WRITE_THROUGH: The function does not return until the file is
  // actually moved on the disk", documented for a move done as a copy and
  // a delete; FlushFolder flushes the rename itself.
  if (MoveFileExW(source.c_str(), m_targetWide.c_str(),
                  MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    return true;
  }
  error = GetLastError();
  return false;
}

bool SystemFileSteps::PutInPlace(SystemErrorCode& error) noexcept {
  m_obstacle = ReplacementObstacle();
  unsigned waited = 0;
  unsigned pause = kFirstPause;
  for (;;) {
    const TargetState target = ExamineTarget();
    switch (target) {
      case TargetState::Folder:
        error = ERROR_ACCESS_DENIED;
        return false;
      case TargetState::ReadOnly:
        error = ERROR_ACCESS_DENIED;
        m_obstacle.kind = ReplacementObstacle::Kind::ReadOnly;
        return false;
      case TargetState::HeldOpen:
        error = ERROR_SHARING_VIOLATION;
        break;
      case TargetState::Free:
      case TargetState::Absent:
      case TargetState::Denied:
        if (Rename(error)) {
          m_placed = true;
          return true;
        }
        if (error != ERROR_ACCESS_DENIED && error != ERROR_SHARING_VIOLATION) return false;
        // Refused, and this user may not delete velorin.bin: no wait
        // changes that.
        if (target == TargetState::Denied) {
          error = ERROR_ACCESS_DENIED;
          m_obstacle.kind = ReplacementObstacle::Kind::Protected;
          return false;
        }
        break;
    }
    if (waited >= kWaitBudget) break;
    m_system->Pause(pause);
    waited += pause;
    pause = std::min({pause * 2, kLongestPause, kWaitBudget - waited});
  }
  if (error == ERROR_SHARING_VIOLATION) {
    m_obstacle.kind = ReplacementObstacle::Kind::HeldOpen;
    m_obstacle.holders = m_system->ProgramsHolding(m_targetPath);
  } else {
    // Refused all along, though nothing holds it and this user may delete
    // it: something protects it (a security program's protection of the
    // folder, a file system that refuses the change).
    m_obstacle.kind = ReplacementObstacle::Kind::Protected;
  }
  return false;
}

bool SystemFileSteps::FlushFolder(SystemErrorCode& error) noexcept {
  // FlushFileBuffers: "The file handle must have the GENERIC_WRITE access
  // right", and "To flush all open files on a volume, call FlushFileBuffers
  // with a handle to the volume": documented for files and volumes, not for
  // folders, so a refusal to open the folder so or to flush it is taken as
  // such. Wine makes it the folder's fsync. "You must set this flag
  // [FILE_FLAG_BACKUP_SEMANTICS] to obtain a handle to a directory."
  HANDLE folder = CreateFileW(m_folderWide.c_str(), GENERIC_WRITE,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  bool flushed = false;
  if (folder != INVALID_HANDLE_VALUE) {
    flushed = FlushFileBuffers(folder) != 0;
    const DWORD flushError = flushed ? 0 : GetLastError();
    CloseHandle(folder);
    if (!flushed && !MeansFolderFlushRefused(flushError)) {
      error = flushError;
      return false;
    }
  }
  if (flushed) return true;
  // The renamed file's own flush also writes its new name where the file
  // system keeps the name with the file (NTFS's file record) or journals
  // the rename with it.
  if (FlushFileBuffers(AsHandle(m_file))) return true;
  error = GetLastError();
  return false;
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
    const std::wstring widePath = m_folderWide + WideName(m_name);
    if (!marked && !DeleteFileW(widePath.c_str()) && GetLastError() != ERROR_FILE_NOT_FOUND) {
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
