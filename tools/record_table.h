#pragma once

// The readable table that `velorin-convert --dump` prints for a velorin.bin.

#include <cstddef>
#include <cstdio>

#include "comet_record.h"

namespace velorin {

// Writes the heading line of the table to `out`. Returns false when the
// write fails. Never allocates or throws.
bool WriteRecordTableHeading(std::FILE* out) noexcept;

// Writes one table row for record number `index` (from 0): the name as its
// bytes stand (up to the first zero byte, at most 40), the Julian Day of
// perihelion and its calendar date, q or a, e and the five column values.
// Numbers use the C locale's fixed notation with six decimals ("%.6f"), or
// "%.6e" beyond 1e12 in magnitude; a Julian Day too far out for a calendar
// date shows "-" as its date. Returns false when the write fails. Never
// allocates or throws.
bool WriteRecordTableRow(std::FILE* out, std::size_t index, const CometRecord& record) noexcept;

}  // namespace velorin
