#pragma once

// What kind of file an open stream is, and the size of a regular one: how the
// reader of record files (record_file.h) tells a file from a pipe or a
// device, and counts a file's records.

#include <cstdint>
#include <cstdio>

namespace velorin {

// Sets `size` to the length in bytes of the file behind `stream` (open for
// binary reading) and leaves the stream positioned at its start. False when
// the file cannot be read (a folder, for one: it opens but every read fails)
// or has no size that a seek can tell (a pipe). Works beyond 2 GiB on both
// builds. Never allocates or throws.
bool MeasureStreamSize(std::FILE* stream, std::uint64_t& size) noexcept;

// What is behind an open stream, as far as reading it to its end goes.
enum class StreamKind {
  Seekable,  // a file with a size (or anything that is neither of the below)
  Pipe,      // a pipe or a socket: no size, it ends when its writer closes it
  Device,    // a character or block device (a terminal, /dev/zero, NUL):
             // it may never end
};

// The kind of the file behind `stream`: fstat natively, GetFileType on
// Windows. When the system cannot tell, Seekable, so that measuring the
// stream reports what is wrong. Never throws.
StreamKind ClassifyStream(std::FILE* stream) noexcept;

}  // namespace velorin
