#pragma once

// Reading a velorin.bin record by record, for the commands that look at one
// (comparison, CSV): nothing but one record is held at a time.

#include <cstddef>
#include <cstdint>
#include <string>

#include "comet_record.h"
#include "file_handle.h"

namespace velorin {

enum class RecordFileStatus {
  Readable,        // open; the records follow
  Absent,          // no file of that name
  OpenFailed,      // the file is there but cannot be opened
  ReadFailed,      // a read failed (also: a folder, or a file that changed while read)
  NotARecordFile,  // its size is not a multiple of 129 bytes
};

class RecordFileReader {
 public:
  // Opens the file at `path` and measures it. Status() tells the outcome.
  explicit RecordFileReader(const std::string& path) noexcept;

  RecordFileStatus Status() const noexcept { return m_status; }
  std::uint64_t RecordCount() const noexcept { return m_size / kCometRecordSize; }

  // Reads the next record into `bytes`; false at the end of the records or on
  // a failed read (then Status() is ReadFailed, also for a file that has
  // become shorter than it was measured).
  bool Next(CometRecordBytes& bytes) noexcept;

  // Reads up to `count` of the next records into out[0] to out[count - 1]
  // in one read; returns how many it read (fewer at the end of the records,
  // or on a failed read, when Status() becomes ReadFailed).
  std::size_t ReadRecords(CometRecordBytes* out, std::size_t count) noexcept;

  // The French message for a status other than Readable, naming `path`, in
  // the words of the record table command.
  std::string ProblemMessage(const std::string& path) const;

 private:
  FileHandle m_file;
  RecordFileStatus m_status = RecordFileStatus::OpenFailed;
  std::uint64_t m_size = 0;
  std::uint64_t m_read = 0;
};

}  // namespace velorin
