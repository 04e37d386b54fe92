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

// Opens `path` in binary mode: on Windows a UTF-8 path, opened through the
// W function; elsewhere the file system's bytes as given. Null when the
// file cannot be opened (errno tells why; EINVAL for a path that holds a NUL
// or, on Windows, is not UTF-8).
FileHandle OpenForBinaryRead(const std::string& path) noexcept;

}  // namespace velorin
