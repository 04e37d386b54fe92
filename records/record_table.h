#pragma once

// The readable table that `velorin-convert --dump` prints for a velorin.bin:
// a heading line, then one row per record, its columns those of
// kRecordFields that have a table heading.

#include <cstdint>
#include <string>

#include "comet_record.h"
#include "name_text.h"
#include "record_view.h"

namespace velorin {

// Appends the heading line of the table, with its line feed, to `out`.
// Throws nothing but std::bad_alloc.
void AppendRecordTableHeading(std::string& out);

// Appends one table row, with its line feed, for record number `index` (from
// 0) to `out`: the name (up to the first zero byte, at most 40 bytes) in
// `nameForm`, padded with blanks to 40 characters, then every number (the
// Julian Day of perihelion followed by its calendar date, q or a, e and the
// five numbers of the columns 88 to 125) in TableNumberText's form; a Julian
// Day too far out for a calendar date shows "-" as its date. Throws nothing
// but std::bad_alloc.
void AppendRecordTableRow(std::string& out, std::uint64_t index, const CometRecordBytes& record,
                          NameForm nameForm);

// The table as a view: the heading, then a row per record.
class RecordTableView final : public RecordView {
 public:
  explicit RecordTableView(NameForm nameForm) noexcept : m_nameForm(nameForm) {}

  bool Begin(TextOutput& output) override;
  bool Record(std::uint64_t index, const CometRecordBytes& record, TextOutput& output) override;
  bool End(TextOutput&) override { return true; }

 private:
  NameForm m_nameForm;
  std::string m_text;
};

}  // namespace velorin
