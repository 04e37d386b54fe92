#pragma once

// The size of an open file, for the record count and the record table.

#include <cstdint>
#include <cstdio>

namespace velorin {

// Sets `size` to the length in bytes of the file behind `stream` (open for
// binary reading) and leaves the stream positioned at its start. False when
// the file cannot be read (a folder, for one: it opens but every read fails)
// or has no size that a seek can tell (a pipe). Works beyond 2 GiB on both
// builds. Never allocates or throws.
bool MeasureStreamSize(std::FILE* stream, std::uint64_t& size) noexcept;

}  // namespace velorin
