#pragma once

// velorin.bin as CSV (RFC 4180) for spreadsheets and scripts.
//
// A heading row, then one row per record, fields separated by commas, every
// row ending in CR LF. The columns are "index", the record's number from 0,
// then those of kRecordFields that have a CSV heading:
//   index,nom,jj_perihelie,date_perihelie,q_ou_a,e,arg_perihelie,long_noeud,
//   inclinaison,magnitude_absolue,parametre_pente
// - nom: the name field up to its first zero byte, converted from
//   Windows-1252 to UTF-8; in double quotes, with each quote doubled, when it
//   holds a comma, a quote, a CR or an LF;
// - every number: the shortest text that reads back as the same double (see
//   ShortestNumberText: "inf", "-inf", "nan");
// - date_perihelie: the perihelion's date and time, ISO 8601 to the tenth of
//   a second ("1997-03-29T00:40:53.8"; the time scale of the elements, no
//   zone), empty when the Julian Day has no calendar date.

#include <cstdint>
#include <string>
#include <string_view>

#include "comet_record.h"
#include "name_text.h"
#include "record_view.h"

namespace velorin {

// Appends `field` (UTF-8) to `out` as one CSV field, quoted where needed.
void AppendCsvField(std::string_view field, std::string& out);

// The heading row, with its CR LF.
std::string CsvHeading();

// The row of record `index`, with its CR LF; the name in `form` (Visible for
// a terminal, which must not be steered by a name).
std::string CsvRow(std::uint64_t index, const CometRecordBytes& record, NameForm form = NameForm::AsStored);

// The CSV as a view (UTF-8 bytes with CR LF line ends, which the output
// must keep as they are): the heading, then a row per record.
class CsvView final : public RecordView {
 public:
  explicit CsvView(NameForm nameForm) noexcept : m_nameForm(nameForm) {}

  bool Begin(TextOutput& output) override { return output.Write(CsvHeading()); }
  bool Record(std::uint64_t index, const CometRecordBytes& record, TextOutput& output) override {
    return output.Write(CsvRow(index, record, m_nameForm));
  }
  bool End(TextOutput&) override { return true; }

 private:
  NameForm m_nameForm;
};

}  // namespace velorin
