#include "csv_export.h"

#include <array>
#include <cstring>
#include <new>

#include "calendar_display.h"
#include "number_text.h"

namespace velorin {

namespace {

// Windows-1252 is ISO 8859-1 (the bytes are their own code points) except
// for 0x80-0x9F, where it puts these characters. The five undefined bytes
// keep their own code points, as Windows's conversion gives them.
constexpr char16_t kBytes80To9F[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 80-87
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  // 88-8F
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90-97
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,  // 98-9F
};

struct CodePageTable {
  std::array<char16_t, 256> codePoints{};
  constexpr CodePageTable() {
    for (std::size_t byte = 0; byte < 256; ++byte) {
      codePoints[byte] = byte >= 0x80 && byte <= 0x9F ? kBytes80To9F[byte - 0x80] : static_cast<char16_t>(byte);
    }
  }
};
constexpr CodePageTable kWindows1252;

void AppendUtf8(char32_t codePoint, std::string& out) {
  // Every Windows-1252 character lies in the Basic Multilingual Plane.
  if (codePoint < 0x80) {
    out += static_cast<char>(codePoint);
  } else if (codePoint < 0x800) {
    out += static_cast<char>(0xC0 | (codePoint >> 6));
    out += static_cast<char>(0x80 | (codePoint & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (codePoint >> 12));
    out += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (codePoint & 0x3F));
  }
}

void AppendNumber(double value, std::string& out) {
  out += ShortestNumberText(value).View();
}

// ISO 8601 wants a sign on a year beyond four digits; FormatDisplayDate
// already writes the minus of a negative one.
void AppendIsoDate(double julianDay, std::string& out) {
  DisplayDateTime date;
  if (!DisplayDateFromJulianDay(julianDay, date)) return;
  char text[48];
  const int length = FormatDisplayDate(date, text, sizeof text);
  if (length <= 0 || static_cast<std::size_t>(length) >= sizeof text) return;
  char* const space = static_cast<char*>(std::memchr(text, ' ', static_cast<std::size_t>(length)));
  if (space != nullptr) *space = 'T';
  if (date.year > 9999) out += '+';
  out.append(text, static_cast<std::size_t>(length));
}

}  // namespace

char32_t Windows1252CodePoint(unsigned char byte) noexcept { return kWindows1252.codePoints[byte]; }

void AppendUtf8FromWindows1252(std::string_view text, std::string& out) {
  for (const char c : text) AppendUtf8(Windows1252CodePoint(static_cast<unsigned char>(c)), out);
}

void AppendCsvField(std::string_view field, std::string& out) {
  if (field.find_first_of(",\"\r\n") == std::string_view::npos) {
    out += field;
    return;
  }
  out += '"';
  for (const char c : field) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
}

std::string CsvHeading() {
  return "index,nom,jj_perihelie,date_perihelie,q_ou_a,e,col88,col97,col106,col115,col121\r\n";
}

std::string CsvRow(std::uint64_t index, const CometRecord& record, NameForm form) {
  std::string row = std::to_string(index);
  row += ',';
  std::string shown;
  AppendName(shown, NameFieldText(record.name), form);
  std::string name;
  AppendUtf8FromWindows1252(shown, name);
  AppendCsvField(name, row);
  row += ',';
  AppendNumber(record.perihelionJd, row);
  row += ',';
  AppendIsoDate(record.perihelionJd, row);
  for (const double value : {record.qOrSemiMajorAxis, record.eccentricity, record.col88Value, record.col97Value,
                             record.col106Value, record.col115Value, record.col121Value}) {
    row += ',';
    AppendNumber(value, row);
  }
  row += "\r\n";
  return row;
}

CsvOutcome WriteRecordFileAsCsv(const std::string& path, NameForm form, OutputWriter write,
                                std::string& problem) noexcept {
  try {
    RecordFileReader reader(path);
    if (reader.Status() != RecordFileStatus::Readable) {
      problem = reader.ProblemMessage(path);
      return CsvOutcome::FileProblem;
    }
    if (!write(CsvHeading())) {
      problem = kStandardOutputWriteError;
      return CsvOutcome::OutputFailed;
    }
    CometRecordBytes bytes;
    for (std::uint64_t index = 0; reader.Next(bytes); ++index) {
      if (!write(CsvRow(index, DecodeCometRecord(bytes), form))) {
        problem = kStandardOutputWriteError;
        return CsvOutcome::OutputFailed;
      }
    }
    if (reader.Status() != RecordFileStatus::Readable) {
      problem = reader.ProblemMessage(path);
      return CsvOutcome::FileProblem;
    }
    return CsvOutcome::Written;
  } catch (const std::bad_alloc&) {
    problem = "Mémoire insuffisante pour écrire " + path + " en CSV";
    return CsvOutcome::FileProblem;
  }
}

}  // namespace velorin
