#pragma once

// velorin.bin as CSV (RFC 4180) for spreadsheets and scripts.
//
// A heading row, then one row per record, fields separated by commas, every
// row ending in CR LF:
//   index,nom,jj_perihelie,date_perihelie,q_ou_a,e,col88,col97,col106,col115,col121
// - index: the record's number, from 0;
// - nom: the name field up to its first zero byte, converted from
//   Windows-1252 to UTF-8; in double quotes, with each quote doubled, when it
//   holds a comma, a quote, a CR or an LF;
// - jj_perihelie and the numbers after date_perihelie: the shortest text
//   that reads back as the same double (see ShortestNumberText: "inf",
//   "-inf", "nan");
// - date_perihelie: the perihelion's date and time, ISO 8601 to the tenth of
//   a second ("1997-03-29T00:40:53.8"; the time scale of the elements, no
//   zone), empty when the Julian Day has no calendar date.

#include <cstdint>
#include <string>
#include <string_view>

#include "comet_record.h"
#include "console_output.h"
#include "record_file.h"

namespace velorin {

// The Unicode code point of a Windows-1252 byte. The five bytes that code
// page leaves undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) become the control
// characters of the same number (U+0081, ...), as Windows converts them.
char32_t Windows1252CodePoint(unsigned char byte) noexcept;

// Appends the UTF-8 form of the Windows-1252 text `text` to `out`.
void AppendUtf8FromWindows1252(std::string_view text, std::string& out);

// Appends `field` (UTF-8) to `out` as one CSV field, quoted where needed.
void AppendCsvField(std::string_view field, std::string& out);

// The heading row, with its CR LF.
std::string CsvHeading();

// The row of record `index`, with its CR LF; the name in `form` (Visible for
// a terminal, which must not be steered by a name).
std::string CsvRow(std::uint64_t index, const CometRecord& record, NameForm form = NameForm::AsStored);

enum class CsvOutcome {
  Written,       // every row is out
  FileProblem,   // the record file could not be read (or is none)
  OutputFailed,  // a write to `out` failed
};

// Writes the record file at `path` as CSV with `write` (UTF-8 bytes with CR
// LF line ends; WriteStandardOutputUtf8 keeps them exact), the heading first,
// names in `form`. The file is read as RecordFileReader reads it: a regular
// file that is no record file gives no row, a pipe gives its rows as its
// records come (and FileProblem when it ends inside a record). Anything but
// Written sets `problem` to the French message naming the file or the
// output; rows already written stay written. Never throws.
CsvOutcome WriteRecordFileAsCsv(const std::string& path, NameForm form, OutputWriter write,
                                std::string& problem) noexcept;

}  // namespace velorin
