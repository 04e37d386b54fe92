#pragma once

// Reading a velorin.bin record by record, for every command that looks at one
// (the table, the CSV, the comparison): nothing but the records asked for is
// held at a time.
//
// A regular file is measured when it is opened: one whose size is not a
// multiple of 129 bytes is refused before its first record is read. A pipe
// has no size: its records are read as they come, and it ends when the
// program that writes it closes it (a last partial record then shows that it
// was no record file). A device (a terminal, /dev/zero, NUL) is refused, as
// its reading might never end.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "comet_record.h"
#include "file_handle.h"

namespace velorin {

enum class RecordFileStatus {
  Readable,        // open; the records follow
  Absent,          // no file of that name
  OpenFailed,      // the file is there but cannot be opened
  ReadFailed,      // a read failed (also: a folder, or a file that changed while read)
  NotARecordFile,  // its size is not a multiple of 129 bytes (a pipe: it ended inside a record)
  Device,          // a device, whose reading might never end
};

class RecordFileReader {
 public:
  // Opens the file at `path` and tells what it is; a regular file is
  // measured. Status() tells the outcome. Never throws.
  explicit RecordFileReader(const std::string& path) noexcept;

  RecordFileStatus Status() const noexcept { return m_status; }

  // The number of records of a regular file, as measured when it was
  // opened; none for a pipe, whose records are known only as they come.
  std::optional<std::uint64_t> RecordCount() const noexcept;

  // Reads the next record into `bytes`; false at the end of the records or
  // when the reading fails (then Status() tells why). Never throws.
  bool Next(CometRecordBytes& bytes) noexcept;

  // Reads up to `count` of the next records into out[0] to out[count - 1]
  // in one read; returns how many it read. Fewer at the end of the records
  // (of a regular file: at its measured count; of a pipe: when it ends), or
  // when the reading fails, when Status() tells why. A regular file that is
  // shorter or longer than measured once its last record is read has
  // changed while read: ReadFailed. Never throws.
  std::size_t ReadRecords(CometRecordBytes* out, std::size_t count) noexcept;

  // The French message for a status other than Readable (empty for
  // Readable), naming `path`. Throws nothing but std::bad_alloc.
  std::string ProblemMessage(const std::string& path) const;

 private:
  // After a read of `wanted` bytes that gave `got`: the status that the
  // reading has then (see ReadRecords).
  void AfterRead(std::size_t wanted, std::size_t got) noexcept;

  FileHandle m_file;
  RecordFileStatus m_status = RecordFileStatus::OpenFailed;
  bool m_measured = false;
  std::uint64_t m_size = 0;  // measured; a pipe's length once it ended inside a record
  std::uint64_t m_read = 0;  // records read so far
};

// That memory ran short for the records of the file at `path`, in French.
// Throws nothing but std::bad_alloc.
std::string OutOfMemoryMessage(const std::string& path);

}  // namespace velorin
