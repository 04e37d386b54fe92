#pragma once

// The readable table that `velorin-convert --dump` prints for a velorin.bin.

#include <cstddef>
#include <string>

#include "comet_record.h"
#include "console_output.h"

namespace velorin {

// Appends the heading line of the table, with its line feed, to `out`.
// Throws nothing but std::bad_alloc.
void AppendRecordTableHeading(std::string& out);

// Appends one table row, with its line feed, for record number `index` (from
// 0) to `out`: the name (up to the first zero byte, at most 40 bytes) in
// `nameForm`, padded with blanks to 40 characters, the Julian Day of
// perihelion and its calendar date, q or a, e and the five column values.
// Numbers use the C locale's fixed notation with six decimals ("%.6f"), or
// "%.6e" beyond 1e12 in magnitude; a Julian Day too far out for a calendar
// date shows "-" as its date. Throws nothing but std::bad_alloc.
void AppendRecordTableRow(std::string& out, std::size_t index, const CometRecord& record,
                          NameForm nameForm);

}  // namespace velorin
