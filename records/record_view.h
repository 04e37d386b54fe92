#pragma once

// Showing the records of one record file as text, one record at a time as
// they are read: the one loop behind the table, the CSV and the comparison
// (--dump, --dump --csv, --diff), which write to a TextOutput.

#include <cstdint>
#include <string>
#include <string_view>

#include "comet_record.h"

namespace velorin {

// Where a view's text goes: standard output in velorin-convert, a string in
// a test.
class TextOutput {
 public:
  // Writes `text`; false when this write or an earlier one failed, after
  // which the view stops. Never throws.
  virtual bool Write(std::string_view text) noexcept = 0;

 protected:
  ~TextOutput() = default;
};

// What a view shows of a record file. Each call writes its text to `output`
// and returns false as soon as a write fails. The calls may throw
// std::bad_alloc.
class RecordView {
 public:
  // Before the first record (a heading, say).
  virtual bool Begin(TextOutput& output) = 0;
  // Record number `index` (from 0): its 129 bytes.
  virtual bool Record(std::uint64_t index, const CometRecordBytes& record, TextOutput& output) = 0;
  // After the last record, once the file has been read whole.
  virtual bool End(TextOutput& output) = 0;
  // Instead of End, when a problem of the file ends the reading early: the
  // text still owed for the records shown so far (a view that holds some
  // back). None by default.
  virtual bool Cut(TextOutput&) { return true; }

 protected:
  ~RecordView() = default;
};

enum class ViewOutcome {
  Shown,         // the whole file, Begin to End
  FileProblem,   // the file could not be read, or is no record file
  OutputFailed,  // a write to the output failed
};

// Reads the record file at `path` with RecordFileReader and shows it through
// `view`. A file that is no record file as far as can be told before reading
// it (missing, a device, a regular file of no number of records) shows
// nothing, not even Begin; one whose problem shows while it is read (a pipe
// that ends inside a record, a read error) has shown its whole records
// before, then Cut instead of End. FileProblem sets `problem` to the French message that
// names the file; text already written stays written. Never throws.
ViewOutcome ShowRecordFile(const std::string& path, RecordView& view, TextOutput& output,
                           std::string& problem) noexcept;

}  // namespace velorin
