#include "record_table.h"

#include <string_view>

#include "calendar_display.h"
#include "number_text.h"
#include "text_format.h"

namespace velorin {
namespace {

// The widths of the columns, shared by the heading and the rows; the name
// column is as wide as the record's name field.
constexpr std::size_t kIndexWidth = 7;
constexpr std::size_t kJulianDayWidth = 15;
constexpr std::size_t kDateWidth = 22;
constexpr std::size_t kNumberWidth = 14;
constexpr const char* kColumnGap = "  ";

// How a field's value column is aligned and how wide it is.
struct Column {
  std::size_t width;
  Alignment alignment;
};

Column ValueColumn(const RecordField& field) noexcept {
  switch (field.content) {
    case FieldContent::Name:
      return {kCometNameFieldSize, Alignment::Left};
    case FieldContent::JulianDay:
      return {kJulianDayWidth, Alignment::Right};
    default:
      return {kNumberWidth, Alignment::Right};
  }
}

constexpr Column kDateColumn = {kDateWidth, Alignment::Left};

// The columns of a line, as they come, with the gap before every one but
// the first.
class Line {
 public:
  explicit Line(std::string& out) noexcept : m_out(out) {}

  void Add(std::string_view text, Column column) {
    Gap();
    AppendPadded(m_out, text, column.width, column.alignment);
  }

  // The name, padded by what it takes in the output, escapes included.
  void AddName(std::string_view name, NameForm form) {
    Gap();
    const std::size_t before = m_out.size();
    AppendName(m_out, name, form);
    const std::size_t shown = m_out.size() - before;
    if (shown < kCometNameFieldSize) m_out.append(kCometNameFieldSize - shown, ' ');
  }

 private:
  void Gap() {
    if (m_started) m_out += kColumnGap;
    m_started = true;
  }

  std::string& m_out;
  bool m_started = false;
};

}  // namespace

void AppendRecordTableHeading(std::string& out) {
  Line line(out);
  line.Add("n", {kIndexWidth, Alignment::Right});
  for (const RecordField& field : kRecordFields) {
    if (field.value.table == nullptr) continue;
    line.Add(field.value.table, ValueColumn(field));
    if (field.date.table != nullptr) line.Add(field.date.table, kDateColumn);
  }
  out += '\n';
}

void AppendRecordTableRow(std::string& out, std::uint64_t index, const CometRecordBytes& record,
                          NameForm nameForm) {
  Line line(out);
  line.Add(std::to_string(index), {kIndexWidth, Alignment::Right});
  for (const RecordField& field : kRecordFields) {
    if (field.value.table == nullptr) continue;
    if (field.content == FieldContent::Name) {
      line.AddName(RecordNameText(record.data()), nameForm);
      continue;
    }
    const double value = RecordNumber(record.data(), field);
    line.Add(TableNumberText(value).View(), ValueColumn(field));
    if (field.date.table != nullptr) {
      line.Add(JulianDayDateText(value, DateStyle::Readable).value_or("-"), kDateColumn);
    }
  }
  out += '\n';
}

bool RecordTableView::Begin(TextOutput& output) {
  m_text.clear();
  AppendRecordTableHeading(m_text);
  return output.Write(m_text);
}

bool RecordTableView::Record(std::uint64_t index, const CometRecordBytes& record, TextOutput& output) {
  m_text.clear();
  AppendRecordTableRow(m_text, index, record, m_nameForm);
  return output.Write(m_text);
}

}  // namespace velorin
