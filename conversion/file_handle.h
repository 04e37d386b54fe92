#pragma once

// Owning handle for a C stream.

#include <cstdio>
#include <memory>
#include <string>

namespace velorin {

struct FileCloser {
  void operator()(std::FILE* file) const noexcept { std::fclose(file); }
};

// Closes the stream when it goes out of scope, ignoring the outcome; a writer
// that must know whether its data reached the disk calls CloseFile instead.
using FileHandle = std::unique_ptr<std::FILE, FileCloser>;

// Opens `path` (bytes as given: Windows-1252 on Windows, the file system's
// bytes elsewhere) in binary mode. Null when the file cannot be opened.
FileHandle OpenForBinaryRead(const std::string& path) noexcept;

// Flushes and closes the stream, releasing the handle either way. False when
// the stream had an error or the flush or close failed.
bool CloseFile(FileHandle& file) noexcept;

}  // namespace velorin
