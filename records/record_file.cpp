#include "record_file.h"

#include <cstring>

#include "destination_path.h"
#include "messages.h"

#ifdef _WIN32
#include <windows.h>

#include "utf16.h"
#else
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace velorin {

namespace {

std::string NotARecordFile(const std::string& path, const char* because) {
  return "Le fichier " + path + " n'est pas un fichier velorin.bin : " + because;
}

std::string NotARecordFileMessage(const std::string& path, std::uint64_t size) {
  return NotARecordFile(path, "sa taille (") + std::to_string(size) + " octets) n'est pas un multiple de " +
         std::to_string(kCometRecordSize) + " octets.";
}

constexpr const char* kLink = "un lien symbolique";
constexpr const char* kPipe = "un tube nommé";
constexpr const char* kFolder = "un dossier";
constexpr const char* kDevice = "un périphérique";
constexpr const char* kOther = "un fichier spécial";

}  // namespace

#ifdef _WIN32

namespace {

HANDLE AsHandle(void* file) noexcept { return static_cast<HANDLE>(file); }

// What the attributes of a file say it is when it is no regular file; null
// for a regular one.
const char* NotRegularByAttributes(DWORD attributes) noexcept {
  // A symbolic link or a junction is a reparse point; Windows would follow it.
  if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) return kLink;
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return kFolder;
  return nullptr;
}

}  // namespace

RecordFileReader::RecordFileReader(const std::string& path) noexcept { Open(path, FILE_ATTRIBUTE_NORMAL, false); }

RecordFileReader::RecordFileReader(InDestinationFolder, const std::string& destinationFolder) noexcept {
  const std::string path = DestinationFilePath(destinationFolder);
  std::wstring wide;
  // The system would stop at an embedded NUL and look at another file; a
  // path that is no UTF-8 names none.
  if (path.find('\0') != std::string::npos || !Utf16FromUtf8(path, wide)) {
    m_status = RecordFileStatus::OpenFailed;
    return;
  }
  // Win32 opens no file relative to a folder's handle: the path is the
  // folder's and the name. The attributes tell a link or a folder before
  // anything is opened.
  const DWORD attributes = GetFileAttributesW(wide.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    const DWORD error = GetLastError();
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) {
      m_status = RecordFileStatus::Absent;
      return;
    }
  } else if (const char* what = NotRegularByAttributes(attributes)) {
    RefuseAsNotRegular(what);
    return;
  }
  // "FILE_FLAG_OPEN_REPARSE_POINT: Normal reparse point processing will not
  // occur; CreateFile will attempt to open the reparse point": a link made
  // since is opened as itself, not followed.
  Open(path, FILE_FLAG_OPEN_REPARSE_POINT, true);
}

void RecordFileReader::Open(const std::string& path, unsigned long flags, bool regularOnly) noexcept {
  // The system would stop at an embedded NUL and open another file; a path
  // that is no UTF-8 names none.
  std::wstring wide;
  if (path.find('\0') != std::string::npos || !Utf16FromUtf8(path, wide)) {
    m_status = RecordFileStatus::OpenFailed;
    return;
  }
  // "FILE_SHARE_DELETE: Enables subsequent open operations on a file or
  // device to request delete access": others may replace or remove the file
  // while it is read, as on Linux.
  HANDLE file = CreateFileW(wide.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                            nullptr, OPEN_EXISTING, flags, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    m_status = error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? RecordFileStatus::Absent
                                                                               : RecordFileStatus::OpenFailed;
    return;
  }
  m_file = file;
  Classify(regularOnly);
}

RecordFileReader::~RecordFileReader() { Close(); }

void RecordFileReader::Close() noexcept {
  // Only read: closing tells nothing.
  if (m_file != nullptr) CloseHandle(AsHandle(m_file));
  m_file = nullptr;
}

bool RecordFileReader::IsOpen() const noexcept { return m_file != nullptr; }

void RecordFileReader::Classify(bool regularOnly) noexcept {
  const DWORD type = GetFileType(AsHandle(m_file));
  const char* notRegular = nullptr;
  if (type == FILE_TYPE_PIPE) {
    if (!regularOnly) {
      m_status = RecordFileStatus::Readable;
      return;
    }
    notRegular = kPipe;
  } else if (type == FILE_TYPE_CHAR) {
    // A console waits for typing and NUL never ends: neither is a record
    // file, and only a kill would end the reading.
    if (!regularOnly) {
      m_status = RecordFileStatus::Device;
      return;
    }
    notRegular = kDevice;
  } else if (type != FILE_TYPE_DISK) {
    // FILE_TYPE_UNKNOWN: "Either the type of the specified file is unknown,
    // or the function failed."
    if (GetLastError() != NO_ERROR || !regularOnly) {
      m_status = RecordFileStatus::ReadFailed;
      return;
    }
    notRegular = kOther;
  } else {
    BY_HANDLE_FILE_INFORMATION information{};
    if (!GetFileInformationByHandle(AsHandle(m_file), &information)) {
      m_status = RecordFileStatus::ReadFailed;
      return;
    }
    notRegular = regularOnly ? NotRegularByAttributes(information.dwFileAttributes) : nullptr;
  }
  if (notRegular != nullptr) {
    RefuseAsNotRegular(notRegular);
    return;
  }
  LARGE_INTEGER size{};
  if (!GetFileSizeEx(AsHandle(m_file), &size) || size.QuadPart < 0) {
    m_status = RecordFileStatus::ReadFailed;
    return;
  }
  TakeSize(static_cast<std::uint64_t>(size.QuadPart));
}

bool RecordFileReader::ReadSome(unsigned char* out, std::size_t size, std::size_t& got) noexcept {
  got = 0;
  DWORD read = 0;
  const DWORD chunk = size > (1u << 30) ? (1u << 30) : static_cast<DWORD>(size);
  if (ReadFile(AsHandle(m_file), out, chunk, &read, nullptr)) {
    got = read;
    return true;
  }
  // The writer of a pipe has closed its end: the pipe's end, not a failure.
  return GetLastError() == ERROR_BROKEN_PIPE;
}

bool RecordFileReader::ReadAt(std::uint64_t offset, unsigned char* out, std::size_t size,
                              std::size_t& got) noexcept {
  got = 0;
  while (got < size) {
    const std::size_t left = size - got;
    const DWORD chunk = left > (1u << 30) ? (1u << 30) : static_cast<DWORD>(left);
    const std::uint64_t at = offset + got;
    // "If hFile is not opened with FILE_FLAG_OVERLAPPED and lpOverlapped is
    // not NULL, the read operation starts at the offset specified in the
    // OVERLAPPED structure and ReadFile does not return until the read
    // operation is complete."
    OVERLAPPED place{};
    place.Offset = static_cast<DWORD>(at);
    place.OffsetHigh = static_cast<DWORD>(at >> 32);
    DWORD read = 0;
    if (!ReadFile(AsHandle(m_file), out + got, chunk, &read, &place)) {
      // "If lpOverlapped is not NULL, then when a synchronous read operation
      // reaches the end of a file, ReadFile returns FALSE and GetLastError
      // returns ERROR_HANDLE_EOF."
      return GetLastError() == ERROR_HANDLE_EOF;
    }
    if (read == 0) return true;
    got += read;
  }
  return true;
}

#else  // POSIX

namespace {

// The folder of a destination's velorin.bin, with its separator: what the
// file is opened relative to.
std::string FolderOfRecordFile(const std::string& destinationFolder) {
  const std::string path = DestinationFilePath(destinationFolder);
  return path.substr(0, path.size() - std::strlen(kRecordFileName));
}

// What a file of `mode` is when it is no regular file; null for a regular one.
const char* NotRegularByMode(mode_t mode) noexcept {
  if (S_ISREG(mode)) return nullptr;
  if (S_ISLNK(mode)) return kLink;
  if (S_ISFIFO(mode)) return kPipe;
  if (S_ISDIR(mode)) return kFolder;
  if (S_ISCHR(mode) || S_ISBLK(mode)) return kDevice;
  return kOther;
}

}  // namespace

RecordFileReader::RecordFileReader(const std::string& path) noexcept {
  // The system would stop at an embedded NUL and open another file.
  if (path.find('\0') != std::string::npos) return;
  // Named by the user: the open of a pipe waits for its writer, on purpose.
  do {
    m_file = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
  } while (m_file < 0 && errno == EINTR);
  if (m_file < 0) {
    m_status = errno == ENOENT ? RecordFileStatus::Absent : RecordFileStatus::OpenFailed;
    return;
  }
  Classify(false);
}

RecordFileReader::RecordFileReader(InDestinationFolder, const std::string& destinationFolder) noexcept {
  const std::string folderPath = FolderOfRecordFile(destinationFolder);
  if (folderPath.find('\0') != std::string::npos) return;
  const int folder = open(folderPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder < 0) {
    // No folder there: no velorin.bin either (and the conversion says why).
    m_status = errno == ENOENT || errno == ENOTDIR ? RecordFileStatus::Absent : RecordFileStatus::OpenFailed;
    return;
  }
  // What the name stands for, before it is opened: a device is not even
  // opened (its open may act). The open checks again, as the name may be
  // given to another file in between: O_NONBLOCK, so that the open of a
  // named pipe returns at once, and O_NOFOLLOW, so that a link is not
  // followed to a file elsewhere (ELOOP).
  struct stat named {};
  if (fstatat(folder, kRecordFileName, &named, AT_SYMLINK_NOFOLLOW) == 0) {
    if (const char* what = NotRegularByMode(named.st_mode)) {
      close(folder);
      RefuseAsNotRegular(what);
      return;
    }
  }
  m_file = openat(folder, kRecordFileName, O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY);
  const int openError = errno;
  close(folder);  // only looked in
  if (m_file < 0) {
    if (openError == ENOENT) {
      m_status = RecordFileStatus::Absent;
    } else if (openError == ELOOP || openError == ENXIO) {
      // ENXIO: a socket, which cannot be opened.
      RefuseAsNotRegular(openError == ELOOP ? kLink : kOther);
    } else {
      m_status = RecordFileStatus::OpenFailed;
    }
    return;
  }
  Classify(true);
}

RecordFileReader::~RecordFileReader() { Close(); }

void RecordFileReader::Close() noexcept {
  // Only read: closing tells nothing.
  if (m_file >= 0) close(m_file);
  m_file = -1;
}

bool RecordFileReader::IsOpen() const noexcept { return m_file >= 0; }

void RecordFileReader::Classify(bool regularOnly) noexcept {
  struct stat status {};
  if (fstat(m_file, &status) != 0) {
    m_status = RecordFileStatus::ReadFailed;
    return;
  }
  const mode_t mode = status.st_mode;
  if (regularOnly) {
    if (const char* what = NotRegularByMode(mode)) {
      RefuseAsNotRegular(what);
      return;
    }
  } else if (S_ISFIFO(mode) || S_ISSOCK(mode)) {
    m_status = RecordFileStatus::Readable;
    return;
  } else if (S_ISCHR(mode) || S_ISBLK(mode)) {
    // A terminal waits for typing and /dev/zero never ends: neither is a
    // record file, and only a kill would end the reading.
    m_status = RecordFileStatus::Device;
    return;
  } else if (!S_ISREG(mode)) {
    // A folder opens, but no read of it succeeds.
    m_status = RecordFileStatus::ReadFailed;
    return;
  }
  TakeSize(static_cast<std::uint64_t>(status.st_size));
}

bool RecordFileReader::ReadSome(unsigned char* out, std::size_t size, std::size_t& got) noexcept {
  got = 0;
  ssize_t read = 0;
  do {
    read = ::read(m_file, out, size);
  } while (read < 0 && errno == EINTR);
  if (read < 0) return false;
  got = static_cast<std::size_t>(read);
  return true;
}

bool RecordFileReader::ReadAt(std::uint64_t offset, unsigned char* out, std::size_t size,
                              std::size_t& got) noexcept {
  got = 0;
  while (got < size) {
    const ssize_t read = pread(m_file, out + got, size - got, static_cast<off_t>(offset + got));
    if (read < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (read == 0) return true;
    got += static_cast<std::size_t>(read);
  }
  return true;
}

#endif

void RecordFileReader::RefuseAsNotRegular(const char* what) noexcept {
  m_status = RecordFileStatus::NotRegularFile;
  m_notRegular = what;
  Close();
}

void RecordFileReader::TakeSize(std::uint64_t size) noexcept {
  m_measured = true;
  m_size = size;
  // A table or a comparison of a file that is not a record file would look
  // plausible and mean nothing.
  m_status = m_size % kCometRecordSize == 0 ? RecordFileStatus::Readable : RecordFileStatus::NotARecordFile;
}

std::optional<std::uint64_t> RecordFileReader::RecordCount() const noexcept {
  if (!m_measured) return std::nullopt;
  return m_size / kCometRecordSize;
}

bool RecordFileReader::Next(CometRecordBytes& bytes) noexcept { return ReadRecords(&bytes, 1) == 1; }

std::size_t RecordFileReader::ReadRecords(CometRecordBytes* out, std::size_t count) noexcept {
  static_assert(sizeof(CometRecordBytes) == kCometRecordSize, "records lie back to back in an array");
  if (m_status != RecordFileStatus::Readable || !IsOpen() || count == 0) return 0;
  unsigned char* const bytes = out->data();
  return m_measured ? ReadFromRegularFile(bytes, count) : ReadFromPipe(bytes, count);
}

std::size_t RecordFileReader::ReadFromRegularFile(unsigned char* out, std::size_t count) noexcept {
  const std::uint64_t total = m_size / kCometRecordSize;
  const std::uint64_t left = total - m_read;
  const std::size_t wanted = left < count ? static_cast<std::size_t>(left) : count;
  if (wanted == 0) return 0;
  std::size_t got = 0;
  const bool read = ReadAt(m_read * kCometRecordSize, out, wanted * kCometRecordSize, got);
  // Short of the measured records, the file has become shorter.
  if (!read || got != wanted * kCometRecordSize) {
    m_status = RecordFileStatus::ReadFailed;
    m_read += got / kCometRecordSize;
    return got / kCometRecordSize;
  }
  m_read += wanted;
  if (m_read == total) {
    // The file may have changed under us: once its last record is read, it
    // must end there.
    unsigned char beyond = 0;
    std::size_t extra = 0;
    if (!ReadAt(m_size, &beyond, 1, extra) || extra != 0) m_status = RecordFileStatus::ReadFailed;
  }
  return wanted;
}

std::size_t RecordFileReader::ReadFromPipe(unsigned char* out, std::size_t count) noexcept {
  const std::size_t capacity = count * kCometRecordSize;
  std::size_t have = m_partialSize;
  std::memcpy(out, m_partial, have);
  m_partialSize = 0;
  // One record at least, the rest as far as it has come.
  while (have < kCometRecordSize) {
    std::size_t got = 0;
    if (!ReadSome(out + have, capacity - have, got)) {
      m_status = RecordFileStatus::ReadFailed;
      return 0;
    }
    if (got == 0) {
      // The end of the pipe. A part of a record shows that it was no record
      // file all the same.
      if (have != 0) {
        m_size = m_read * kCometRecordSize + have;
        m_status = RecordFileStatus::NotARecordFile;
      }
      return 0;
    }
    have += got;
  }
  const std::size_t records = have / kCometRecordSize;
  m_partialSize = have % kCometRecordSize;
  std::memcpy(m_partial, out + records * kCometRecordSize, m_partialSize);
  m_read += records;
  return records;
}

bool RecordFileReader::ReadRecordsAt(std::uint64_t first, CometRecordBytes* out, std::size_t count) noexcept {
  if (m_status != RecordFileStatus::Readable || !IsOpen() || !m_measured) return false;
  const std::uint64_t total = m_size / kCometRecordSize;
  if (first > total || count > total - first) return false;
  std::size_t got = 0;
  if (ReadAt(first * kCometRecordSize, out->data(), count * kCometRecordSize, got) &&
      got == count * kCometRecordSize) {
    return true;
  }
  m_status = RecordFileStatus::ReadFailed;
  return false;
}

std::string RecordFileReader::ProblemMessage(const std::string& path) const {
  switch (m_status) {
    case RecordFileStatus::Readable:
      return std::string();
    case RecordFileStatus::Absent:
    case RecordFileStatus::OpenFailed:
      return OpenFailedMessage(path);
    case RecordFileStatus::ReadFailed:
      return ReadFailedMessage(path);
    case RecordFileStatus::NotARecordFile:
      return NotARecordFileMessage(path, m_size);
    case RecordFileStatus::Device:
      return NotARecordFile(path, "c'est un périphérique, dont la lecture pourrait ne jamais finir.");
    case RecordFileStatus::NotRegularFile:
      return "Le fichier " + path + " n'est pas un fichier ordinaire : c'est " + m_notRegular + ".";
  }
  return std::string();
}

std::string OutOfMemoryMessage(const std::string& path) {
  return "Mémoire insuffisante pour lire les enregistrements du fichier " + path;
}

}  // namespace velorin
