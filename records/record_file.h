#pragma once

// Reading a velorin.bin record by record, for every command that looks at one
// (the table, the CSV, the comparison): nothing but the records asked for is
// held at a time.
//
// A regular file is measured when it is opened: one whose size is not a
// multiple of 129 bytes is refused before its first record is read, and its
// records can also be read again, at any place (the comparison does). A pipe
// has no size: its records are read as they come, and it ends when the
// program that writes it closes it (a last partial record then shows that it
// was no record file). A device (a terminal, /dev/zero, NUL) is refused, as
// its reading might never end.
//
// The file is read through the system's own calls (a descriptor natively, a
// handle on Windows), not a C stream: reads at a place leave no buffer of
// the stream out of step.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "comet_record.h"

namespace velorin {

enum class RecordFileStatus {
  Readable,        // open; the records follow
  Absent,          // no file of that name
  OpenFailed,      // the file is there but cannot be opened
  ReadFailed,      // a read failed (also: a folder, or a file that changed while read)
  NotARecordFile,  // its size is not a multiple of 129 bytes (a pipe: it ended inside a record)
  Device,          // a device, whose reading might never end
  NotRegularFile,  // (the velorin.bin of a destination folder) a link, a pipe, a folder, a device
};

// Selects the constructor that opens the velorin.bin of a destination folder.
struct InDestinationFolder {};

class RecordFileReader {
 public:
  // Opens the file at `path`, a file the user names: a link is followed, and
  // the open of a pipe waits for its writer. Status() tells the outcome; a
  // regular file is measured. Never throws.
  explicit RecordFileReader(const std::string& path) noexcept;

  // Opens the velorin.bin that a conversion into `destinationFolder` would
  // replace (DestinationFilePath), relative to the folder, without waiting
  // and without following a link: a named pipe there never holds the run up.
  // Only a regular file is Readable; anything else is NotRegularFile, and a
  // missing folder or file Absent. Never throws.
  RecordFileReader(InDestinationFolder, const std::string& destinationFolder) noexcept;

  ~RecordFileReader();
  RecordFileReader(const RecordFileReader&) = delete;
  RecordFileReader& operator=(const RecordFileReader&) = delete;

  RecordFileStatus Status() const noexcept { return m_status; }

  // The number of records of a regular file, as measured when it was
  // opened; none for a pipe, whose records are known only as they come.
  std::optional<std::uint64_t> RecordCount() const noexcept;

  // Reads the next record into `bytes`; false at the end of the records or
  // when the reading fails (then Status() tells why). Never throws.
  bool Next(CometRecordBytes& bytes) noexcept;

  // Reads up to `count` of the next records into out[0] to out[count - 1];
  // returns how many it read. From a regular file all of them up to its
  // measured count; from a pipe those that have come (at least one, unless
  // it has ended), so that its records show as they come. Fewer at the end
  // of the records, or when the reading fails, when Status() tells why. A
  // regular file that is shorter or longer than measured once its last
  // record is read has changed while read: ReadFailed. Never throws.
  std::size_t ReadRecords(CometRecordBytes* out, std::size_t count) noexcept;

  // Reads records `first` to `first + count - 1` of a regular file into
  // out[0] to out[count - 1], whatever was read before; the next records of
  // ReadRecords stay where they were. False when they are not all there
  // (the file has become shorter: ReadFailed), when a read fails
  // (ReadFailed), or for a pipe. Never throws.
  bool ReadRecordsAt(std::uint64_t first, CometRecordBytes* out, std::size_t count) noexcept;

  // Lets go of the file (on Windows another program may then replace or
  // remove it); the status stays, and nothing more can be read. Never throws.
  void Close() noexcept;

  // The French message for a status other than Readable (empty for
  // Readable), naming `path`. Throws nothing but std::bad_alloc.
  std::string ProblemMessage(const std::string& path) const;

 private:
#ifdef _WIN32
  // Opens `path` with the flags of CreateFile, then Classify.
  void Open(const std::string& path, unsigned long flags, bool regularOnly) noexcept;
#endif
  // Tells what the open file is, and measures a regular one.
  void Classify(bool regularOnly) noexcept;
  // NotRegularFile, being `what` ("un tube nommé"); lets go of it if open.
  void RefuseAsNotRegular(const char* what) noexcept;
  // A regular file of `size` bytes: a record file when it is whole records.
  void TakeSize(std::uint64_t size) noexcept;
  // One read from the file as it comes (a pipe): false when it fails; `got`
  // is 0 at its end.
  bool ReadSome(unsigned char* out, std::size_t size, std::size_t& got) noexcept;
  // Reads `size` bytes at `offset` of a regular file, fewer only at its end.
  bool ReadAt(std::uint64_t offset, unsigned char* out, std::size_t size, std::size_t& got) noexcept;
  std::size_t ReadFromPipe(unsigned char* out, std::size_t count) noexcept;
  std::size_t ReadFromRegularFile(unsigned char* out, std::size_t count) noexcept;
  bool IsOpen() const noexcept;

#ifdef _WIN32
  void* m_file = nullptr;  // the file's HANDLE; null when none is open
#else
  int m_file = -1;
#endif
  RecordFileStatus m_status = RecordFileStatus::OpenFailed;
  const char* m_notRegular = "";  // NotRegularFile: what it is instead ("un tube nommé")
  bool m_measured = false;
  std::uint64_t m_size = 0;  // measured; a pipe's length once it ended inside a record
  std::uint64_t m_read = 0;  // records read so far by ReadRecords
  // A pipe's bytes of a record that has only partly come.
  unsigned char m_partial[kCometRecordSize];
  std::size_t m_partialSize = 0;
};

// That memory ran short for the records of the file at `path`, in French.
// Throws nothing but std::bad_alloc.
std::string OutOfMemoryMessage(const std::string& path);

}  // namespace velorin
