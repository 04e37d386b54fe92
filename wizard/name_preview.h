#pragma once

// The name preview of the source browse command: the comet name of every
// line of the chosen file, read exactly as the conversion reads it.

#include <string>

#include "line_reader.h"

namespace velorin {

// Receives the names of a preview, one call per line read, in file order,
// after the names of an earlier preview have been removed.
class NameListSink {
 public:
  // Removes every name held, so that the list shows one file only.
  virtual void RemoveAll() noexcept = 0;
  // `name` is NUL-terminated, at most 47 bytes, possibly empty; it is valid
  // only during the call.
  virtual void AddName(const char* name) noexcept = 0;

 protected:
  ~NameListSink() = default;
};

// Empties `names`, then reads the file at `path` line by line with the
// conversion's reader and hands the name of each line (its columns 0 to 46,
// trimmed) to `names`, so that the list shows this file's names and no
// other: Completed when every line was read, OpenFailed (the list stays
// empty) when the file could not be opened, ReadFailed when reading failed
// part-way (the names read before were added). Never throws; allocates
// nothing beyond the reader's buffer.
ReadOutcome ListCometNames(const std::string& path, NameListSink& names) noexcept;

// The French message that tells the user about `outcome` for the file at
// `path`; empty for Completed.
std::string PreviewMessage(ReadOutcome outcome, const std::string& path);

}  // namespace velorin
