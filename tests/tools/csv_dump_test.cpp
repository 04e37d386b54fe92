// `velorin-convert --dump --csv`, read back with a CSV reader of its own
// (a character-by-character state machine, unlike the writer) and compared
// value by value with the bytes of the records.

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "comet_record.h"
#include "run_program.h"
#include "test_files.h"

namespace velorin::testing {
namespace {

using test::DoubleBits;
using test::ScratchFolder;
using Row = std::vector<std::string>;

// RFC 4180 read strictly: every record ends in CR LF, a quoted field may
// hold anything with its quotes doubled, an unquoted one holds no quote,
// CR or LF. Sets `error` on the first violation.
std::vector<Row> ReadCsv(const std::string& text, std::string& error) {
  enum class State { FieldStart, Unquoted, Quoted, QuoteInQuoted };
  std::vector<Row> rows;
  Row row;
  std::string field;
  State state = State::FieldStart;
  for (std::size_t i = 0; i < text.size() && error.empty(); ++i) {
    const char c = text[i];
    const bool endOfField = state != State::Quoted && (c == ',' || c == '\r');
    if (endOfField) {
      row.push_back(field);
      field.clear();
      state = State::FieldStart;
      if (c == '\r') {
        if (i + 1 >= text.size() || text[i + 1] != '\n') error = "CR without LF at byte " + std::to_string(i);
        ++i;
        rows.push_back(row);
        row.clear();
      }
      continue;
    }
    switch (state) {
      case State::FieldStart:
        if (c == '"') {
          state = State::Quoted;
          break;
        }
        state = State::Unquoted;
        [[fallthrough]];
      case State::Unquoted:
        if (c == '"' || c == '\n') error = "quote or LF in an unquoted field at byte " + std::to_string(i);
        field += c;
        break;
      case State::Quoted:
        if (c == '"') {
          state = State::QuoteInQuoted;
        } else {
          field += c;
        }
        break;
      case State::QuoteInQuoted:
        if (c != '"') error = "lone quote inside a quoted field at byte " + std::to_string(i);
        field += '"';
        state = State::Quoted;
        break;
    }
  }
  if (error.empty() && (state != State::FieldStart || !row.empty() || !field.empty())) {
    error = "the last record does not end in CR LF";
  }
  return rows;
}

struct Crafted {
  std::string nameBytes;  // Windows-1252, at most 40 bytes
  std::string nameUtf8;   // what the CSV must hold
  double values[8];       // Julian Day, q or a, e, col88, col97, col106, col115, col121
  std::string date;       // what the CSV must hold
};

double Nan(bool negative, std::uint64_t payload) {
  std::uint64_t bits = 0x7FF8000000000000u | payload | (negative ? 0x8000000000000000u : 0);
  double value = 0;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

std::vector<Crafted> CraftedRecords() {
  constexpr double inf = std::numeric_limits<double>::infinity();
  constexpr double max = std::numeric_limits<double>::max();
  constexpr double smallestNormal = std::numeric_limits<double>::min();
  return {
      {"Hale \"Bopp\", 1995", "Hale \"Bopp\", 1995",
       {2450536.5284, -0.0, 5e-324, 1e300, -1e300, inf, -inf, Nan(false, 0)},
       "1997-03-29T00:40:53.8"},
      {"Com\xE8te \x80\x9F \x81\x8D\x8F\x90\x9D \xA0\xFF",
       "Com\xC3\xA8te \xE2\x82\xAC\xC5\xB8 \xC2\x81\xC2\x8D\xC2\x8F\xC2\x90\xC2\x9D \xC2\xA0\xC3\xBF",
       {2451545.0, 0.1, 1.0 / 3.0, max, smallestNormal, 2.5e-310, Nan(true, 0x1234), 123456789.125},
       "2000-01-01T12:00:00.0"},
      {"a\rb\nc\x01" "d\x7F", "a\rb\nc\x01" "d\x7F", {-0.0, 1, 2, 3, 4, 5, 6, 7}, "-4712-01-01T12:00:00.0"},
      {"Retour\rseul", "Retour\rseul", {2451545.5, 0, 0, 0, 0, 0, 0, 0}, "2000-01-02T00:00:00.0"},
      {std::string(40, 'N'), std::string(40, 'N'), {inf, 0, 0, 0, 0, 0, 0, 0}, ""},
      {"", "", {Nan(false, 1), 0, 0, 0, 0, 0, 0, 0}, ""},
      {"Tr\xE8s loin", "Tr\xC3\xA8s loin", {5373485.0, 1e-300, 0, 0, 0, 0, 0, 0}, "+10000-01-01T12:00:00.0"},
      {"Au-del\xE0 des dates", "Au-del\xC3\xA0 des dates", {1e10, 0, 0, 0, 0, 0, 0, 0}, ""},
  };
}

CometRecordBytes BytesOf(const Crafted& crafted) {
  CometRecord record;
  std::memcpy(record.name, crafted.nameBytes.data(), crafted.nameBytes.size());
  record.perihelionJd = crafted.values[0];
  record.qOrSemiMajorAxis = crafted.values[1];
  record.eccentricity = crafted.values[2];
  record.col88Value = crafted.values[3];
  record.col97Value = crafted.values[4];
  record.col106Value = crafted.values[5];
  record.col115Value = crafted.values[6];
  record.col121Value = crafted.values[7];
  record.epochJd = kJ2000JulianDay;
  return EncodeCometRecord(record);
}

// The double a CSV number field reads as; false when it is not one. The
// two infinities and NaN have one spelling each.
bool ReadNumber(const std::string& text, double& value) {
  if (text == "inf" || text == "-inf" || text == "nan") {
    const double inf = std::numeric_limits<double>::infinity();
    value = text == "nan" ? std::numeric_limits<double>::quiet_NaN() : text == "inf" ? inf : -inf;
    return true;
  }
  const std::from_chars_result read = std::from_chars(text.data(), text.data() + text.size(), value);
  return read.ec == std::errc() && read.ptr == text.data() + text.size();
}

// The value of the double at `offset` in the record's bytes, little-endian.
double StoredDouble(const CometRecordBytes& bytes, std::size_t offset) {
  std::uint64_t bits = 0;
  for (std::size_t i = 0; i < 8; ++i) bits |= std::uint64_t{bytes[offset + i]} << (8 * i);
  double value = 0;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

TEST(CliCsv, EveryValueReadsBackAsTheRecordsBytes) {
  const ScratchFolder scratch;
  const std::vector<Crafted> crafted = CraftedRecords();
  std::string file;
  for (const Crafted& c : crafted) {
    const CometRecordBytes bytes = BytesOf(c);
    file.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  }
  const std::string recordFile = scratch.File("velorin.bin");
  ASSERT_TRUE(test::WriteFileBytes(recordFile, file));
  // Standard output to a file of its own: its bytes as they are, CR LF
  // included, on both builds.
  const std::string csvPath = scratch.File("records.csv");
  const ProgramRun run = RunConverter({"--dump", "--csv", recordFile}, scratch, csvPath);
  ASSERT_EQ(run.exitCode, 0) << run.standardError;
  EXPECT_EQ(run.standardError, "");
  const std::optional<std::string> csv = test::ReadFileBytes(csvPath);
  ASSERT_TRUE(csv);

  std::string error;
  const std::vector<Row> rows = ReadCsv(*csv, error);
  ASSERT_EQ(error, "") << *csv;
  ASSERT_EQ(rows.size(), 1 + crafted.size());
  EXPECT_EQ(rows[0], (Row{"index", "nom", "jj_perihelie", "date_perihelie", "q_ou_a", "e", "arg_perihelie",
                          "long_noeud", "inclinaison", "magnitude_absolue", "parametre_pente"}));
  // Offsets of the numbers in the order of the columns.
  const std::size_t offsets[8] = {97, 57, 65, 81, 49, 73, 113, 121};
  const std::size_t numberColumns[8] = {2, 4, 5, 6, 7, 8, 9, 10};
  for (std::size_t k = 0; k < crafted.size(); ++k) {
    SCOPED_TRACE("record " + std::to_string(k));
    const Row& row = rows[k + 1];
    ASSERT_EQ(row.size(), 11u);
    const CometRecordBytes bytes = BytesOf(crafted[k]);
    EXPECT_EQ(row[0], std::to_string(k));
    EXPECT_EQ(row[1], crafted[k].nameUtf8);
    EXPECT_EQ(row[3], crafted[k].date);
    for (std::size_t i = 0; i < 8; ++i) {
      const std::string& text = row[numberColumns[i]];
      double value = 0;
      ASSERT_TRUE(ReadNumber(text, value)) << "column " << numberColumns[i] << ": " << text;
      const double stored = StoredDouble(bytes, offsets[i]);
      if (std::isnan(stored)) {
        EXPECT_EQ(text, "nan");
      } else {
        EXPECT_EQ(DoubleBits(value), DoubleBits(stored)) << text;
      }
    }
  }
  // The shortest forms, as a reader other than this one sees them.
  EXPECT_EQ(Row(rows[1].begin() + 4, rows[1].end()), (Row{"-0", "5e-324", "1e+300", "-1e+300", "inf", "-inf", "nan"}));
  EXPECT_EQ(rows[2][2], "2451545");
  EXPECT_EQ(rows[3][2], "-0");
}

}  // namespace
}  // namespace velorin::testing
