#include "test_files.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include <gtest/gtest.h>

#include "destination_path.h"

#ifdef _WIN32
#include <direct.h>
#include <io.h>
#include <process.h>
#include <windows.h>

#include "utf16.h"
#else
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace velorin::test {

namespace {

#ifdef _WIN32
// `path` (UTF-8, as the program holds paths) for the W functions of the C
// library; empty for one that is no UTF-8, which opens nothing.
std::wstring Wide(const std::string& path) {
  std::wstring wide;
  (void)Utf16FromUtf8(path, wide);
  return wide;
}
#endif

std::FILE* OpenFile(const std::string& path, const char* mode) {
#ifdef _WIN32
  return _wfopen(Wide(path).c_str(), Wide(mode).c_str());
#else
  return std::fopen(path.c_str(), mode);
#endif
}

int ProcessId() {
#ifdef _WIN32
  return _getpid();
#else
  return static_cast<int>(getpid());
#endif
}

// The system's temporary folder without a final separator; the working
// folder when the system names none.
std::string TemporaryRoot() {
  std::error_code error;
  std::string root = std::filesystem::temp_directory_path(error).u8string();
  if (error || root.empty()) root = ".";
  while (root.size() > 1 && (root.back() == '/' || root.back() == '\\')) root.pop_back();
  return root;
}

}  // namespace

std::string JoinPath(const std::string& folder, const std::string& name) {
  return folder + kPathSeparator + name;
}

ScratchFolder::ScratchFolder() {
  // Creating the folder is the test for a free name: mkdir fails on one that
  // exists, so two test programs can never share a folder.
  static std::atomic<int> s_counter{0};
  const std::string root = TemporaryRoot();
  for (int attempt = 0; attempt < 1000; ++attempt) {
    const std::string candidate = JoinPath(
        root, "velorin-test-" + std::to_string(ProcessId()) + "-" + std::to_string(s_counter++));
    if (MakeFolder(candidate)) {
      m_path = candidate;
      return;
    }
  }
  ADD_FAILURE() << "no fresh folder could be made under " << root;
}

ScratchFolder::~ScratchFolder() {
  // The root's own name is plain ASCII; the entries below it, whatever their
  // names, are enumerated by the library itself.
  std::error_code error;
  if (!m_path.empty()) std::filesystem::remove_all(std::filesystem::u8path(m_path), error);
}

bool WriteFileBytes(const std::string& path, std::string_view bytes) {
  std::FILE* file = OpenFile(path, "wb");
  if (file == nullptr) return false;
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  return std::fclose(file) == 0 && written;
}

std::optional<std::string> ReadFileBytes(const std::string& path) {
  std::FILE* file = OpenFile(path, "rb");
  if (file == nullptr) return std::nullopt;
  std::string bytes;
  char chunk[65536];
  std::size_t count = 0;
  while ((count = std::fread(chunk, 1, sizeof chunk, file)) > 0) bytes.append(chunk, count);
  const bool failed = std::ferror(file) != 0;
  std::fclose(file);  // read only: nothing to lose on close
  if (failed) return std::nullopt;
  return bytes;
}

bool MakeFolder(const std::string& path) {
#ifdef _WIN32
  const std::wstring wide = Wide(path);
  return !wide.empty() && _wmkdir(wide.c_str()) == 0;
#else
  // As std::filesystem::create_directories makes the program's own folders.
  return mkdir(path.c_str(), 0777) == 0;
#endif
}

std::vector<std::string> FolderEntries(const std::string& folder) {
  // A listing that stops early would look like a folder with fewer files, so
  // every failure fails the test (a 32-bit readdir without 64-bit inode
  // numbers, for one, reports EOVERFLOW on a 64-bit file system).
  std::vector<std::string> names;
#ifdef _WIN32
  _wfinddata_t entry;
  const intptr_t search = _wfindfirst(Wide(JoinPath(folder, "*")).c_str(), &entry);
  if (search == -1) {
    ADD_FAILURE() << "cannot list the folder " << folder << ": " << std::strerror(errno);
    return names;
  }
  do {
    std::string name;
    if (!Utf8FromUtf16(entry.name, name)) ADD_FAILURE() << "a name in " << folder << " is no Unicode text";
    names.push_back(name);
    errno = 0;
  } while (_wfindnext(search, &entry) == 0);
  // ENOENT: no more entries.
  if (errno != ENOENT) ADD_FAILURE() << "listing the folder " << folder << " failed: " << std::strerror(errno);
  _findclose(search);
#else
  DIR* dir = opendir(folder.c_str());
  if (dir == nullptr) {
    ADD_FAILURE() << "cannot list the folder " << folder << ": " << std::strerror(errno);
    return names;
  }
  while (true) {
    errno = 0;  // readdir reports the end and an error alike with nullptr
    const dirent* entry = readdir(dir);
    if (entry == nullptr) break;
    names.emplace_back(entry->d_name);
  }
  if (errno != 0) ADD_FAILURE() << "listing the folder " << folder << " failed: " << std::strerror(errno);
  closedir(dir);
#endif
  names.erase(std::remove_if(names.begin(), names.end(),
                             [](const std::string& n) { return n == "." || n == ".."; }),
              names.end());
  std::sort(names.begin(), names.end());
  return names;
}

std::string FolderWithRecordFile(const ScratchFolder& scratch, const std::string& name,
                                 std::string_view bytes) {
  const std::string folder = scratch.File(name);
  EXPECT_TRUE(MakeFolder(folder)) << folder;
  EXPECT_TRUE(WriteFileBytes(JoinPath(folder, kRecordFileName), bytes)) << folder;
  return folder;
}

::testing::AssertionResult HoldsOnlyTheRecordFile(const std::string& folder, std::string_view bytes) {
  const std::vector<std::string> names = FolderEntries(folder);
  if (names != std::vector<std::string>{kRecordFileName}) {
    ::testing::AssertionResult failure = ::testing::AssertionFailure();
    failure << folder << " holds";
    for (const std::string& name : names) failure << " \"" << name << "\"";
    if (names.empty()) failure << " nothing";
    return failure << ", not " << kRecordFileName << " alone";
  }
  const std::optional<std::string> held = ReadFileBytes(JoinPath(folder, kRecordFileName));
  if (!held) return ::testing::AssertionFailure() << "the " << kRecordFileName << " of " << folder << " cannot be read";
  if (*held != bytes) {
    return ::testing::AssertionFailure() << "the " << kRecordFileName << " of " << folder << " holds "
                                         << held->size() << " other bytes than the " << bytes.size() << " expected";
  }
  return ::testing::AssertionSuccess();
}

#ifdef _WIN32

namespace {

// Wine's own: the Linux path of a Windows path, allocated on the process
// heap; absent on a real Windows.
using UnixFileName = char*(CDECL*)(LPCWSTR);

std::optional<std::string> LinuxPath(const std::string& path) {
  const auto unixFileName = reinterpret_cast<UnixFileName>(reinterpret_cast<void*>(
      GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
  if (unixFileName == nullptr) return std::nullopt;
  char* linux = unixFileName(Wide(path).c_str());
  if (linux == nullptr) return std::nullopt;
  std::string result = linux;
  HeapFree(GetProcessHeap(), 0, linux);
  return result;
}

}  // namespace

bool ChangeLinuxAttributes(const std::string& path, const std::string& change) {
  const std::optional<std::string> target = LinuxPath(path);
  const std::string marker = path + ".chattr-done";
  const std::optional<std::string> markerLinux = LinuxPath(marker);
  if (!target || !markerLinux || target->find('\'') != std::string::npos) return false;
  // Wine starts a Linux program from CreateProcess but gives no handle to
  // wait on: the shell leaves a marker once chattr has succeeded.
  std::wstring command = Wide("Z:\\bin\\sh -c \"chattr " + change + " '" + *target + "' && : > '" +
                              *markerLinux + "'\"");
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                      &process)) {
    return false;
  }
  if (process.hThread != nullptr) CloseHandle(process.hThread);
  if (process.hProcess != nullptr) CloseHandle(process.hProcess);
  for (int tries = 0; tries < 500; ++tries) {
    if (GetFileAttributesW(Wide(marker).c_str()) != INVALID_FILE_ATTRIBUTES) {
      DeleteFileW(Wide(marker).c_str());
      return true;
    }
    Sleep(10);
  }
  return false;
}

#endif

std::string ProjectDataFile(const std::string& name) { return JoinPath(VELORIN_TEST_DATA_DIR, name); }

std::string TestDataFile(const std::string& name) { return JoinPath(VELORIN_TEST_FILES_DIR, name); }

std::uint64_t DoubleBits(double value) noexcept {
  static_assert(sizeof(std::uint64_t) == sizeof(double), "a double is 64 bits");
  std::uint64_t bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

}  // namespace velorin::test
