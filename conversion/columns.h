#pragma once

// Cutting a line of the element file into fixed columns.

#include <cstddef>
#include <string_view>

namespace velorin {

// Characters that ColumnText trims: space, tab, LF, VT, FF, CR.
bool IsColumnWhitespace(char c) noexcept;

// The text of the field that starts at column `first` (counted from 0) and is
// `count` characters wide, cut at the end of `line` (a final line feed is part
// of the line), with whitespace removed at both ends. Empty when `first` lies
// at or beyond the end of the line. The result views `line`, or a static
// empty text; its data pointer is never null, even when it is empty, so it
// may go to memcpy or fwrite as it is. Allocates nothing and never fails.
std::string_view ColumnText(std::string_view line, std::size_t first, std::size_t count) noexcept;

// Reads the longest prefix of `text` that is a decimal number: an optional
// sign, digits with an optional full stop (at least one digit on either side
// of it), then an optional exponent (e or E, optional sign, at least one
// digit; an exponent without digits is not part of the number). Anything else
// ends the number; no hexadecimal, no "inf"/"nan", no locale. Returns the
// correctly rounded double of that prefix (overflow gives +/-infinity,
// underflow the rounded subnormal or a signed zero), or 0 when `text` does
// not begin with a number. Independent of the C library; never allocates.
double ParseLeadingNumber(std::string_view text) noexcept;

// The number at the start of a text and how many characters it takes.
struct LeadingNumber {
  double value;
  std::size_t length;  // 0 when the text does not begin with a number
};

// ParseLeadingNumber, also telling the length of the prefix it read (the
// characters a C strtod in the C locale would consume for such a text).
LeadingNumber ScanLeadingNumber(std::string_view text) noexcept;

// ParseLeadingNumber of ColumnText(line, first, count): a missing, blank or
// non-numeric field reads as 0.
double ColumnNumber(std::string_view line, std::size_t first, std::size_t count) noexcept;

}  // namespace velorin
