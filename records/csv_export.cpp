/*
 * Writes the heading and the rows of a CSV table, both by walking kRecordFields with the same two
 * null tests, so the columns line up. A field without a value heading is left out, its date
 * included. The name goes through AppendCsvField for quoting; headings, numbers and dates are
 * appended as they are.
 */
#include "csv_export.h"

#include "calendar_display.h"
#include "number_text.h"

namespace velorin {

void AppendCsvField(std::string_view field, std::string& out) {
  if (field.find_first_of(",\"\r\n") == std::string_view::npos) {
    out += field;
    return;
  }
  // The text a"b,c comes out as "a""b,c".
  out += '"';
  for (const char c : field) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
}

std::string CsvHeading() {
  std::string heading = "index";
  for (const RecordField& field : kRecordFields) {
    if (field.value.csv == nullptr) continue;
    heading += ',';
    heading += field.value.csv;
    if (field.date.csv == nullptr) continue;
    heading += ',';
    heading += field.date.csv;
  }
  heading += "\r\n";
  return heading;
}

std::string CsvRow(std::uint64_t index, const CometRecordBytes& record, NameForm form) {
  std::string row = std::to_string(index);
  for (const RecordField& field : kRecordFields) {
    if (field.value.csv == nullptr) continue;
    row += ',';
    if (field.content == FieldContent::Name) {
      std::string shown;
      AppendName(shown, RecordNameText(record.data()), form);
      std::string name;
      AppendUtf8FromWindows1252(shown, name);
      AppendCsvField(name, row);
      continue;
    }
    const double value = RecordNumber(record.data(), field);
    row += ShortestNumberText(value).View();
    if (field.date.csv == nullptr) continue;
    row += ',';
    // Without a date the comma stays and the column is empty, so later columns don't shift.
    row += JulianDayDateText(value, DateStyle::Iso8601).value_or("");
  }
  row += "\r\n";
  return row;
}

}  // namespace velorin
