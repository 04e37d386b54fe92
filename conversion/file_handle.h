#pragma once

// Owning handle for a C stream.

#include <cstdio>
#include <memory>
#include <string>

namespace velorin {

struct FileCloser {
  void operator()(std::FILE* file) const noexcept { std::fclose(file); }
};

// Closes the stream when it goes out of scope, ignoring the outcome: the
// program reads through these streams only (the record file is written
// through the system's own calls, see system_file_steps.h).
using FileHandle = std::unique_ptr<std::FILE, FileCloser>;

// Opens `path` (bytes as given: Windows-1252 on Windows, the file system's
// bytes elsewhere) in binary mode. Null when the file cannot be opened.
FileHandle OpenForBinaryRead(const std::string& path) noexcept;

}  // namespace velorin
