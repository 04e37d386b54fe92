// Rows of the record table where the record is not an ordinary comet.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <limits>
#include <string>

#include "comet_record.h"
#include "record_table.h"

namespace velorin {
namespace {

// The row goes through a temporary file and back. A failure returns a fixed text instead, long
// enough that substr(9, 41) below does not throw, so the test fails on its comparison.
std::string RowOf(const CometRecord& record, std::size_t index) {
  std::FILE* file = std::tmpfile();
  if (!file) return "tmpfile failed";
  const bool written = WriteRecordTableRow(file, index, record);
  // A stream must be repositioned between writing and reading.
  std::rewind(file);
  std::string row;
  char buffer[1024];
  std::size_t got = 0;
  while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) row.append(buffer, got);
  std::fclose(file);
  return written ? row : "write failed";
}

TEST(RecordTable, FullNameFieldHasNoTerminatorAndIsShownWhole) {
  CometRecord record;
  std::memset(record.name, 'N', sizeof record.name);
  record.qOrSemiMajorAxis = 1.5;  // the byte after the name field in memory
  const std::string row = RowOf(record, 7);
  // The index takes 7 columns and the gap 2, so the name starts at offset 9; the 41st character
  // from there is the first blank of the next gap.
  EXPECT_EQ(row.substr(0, 9), "      7  ");
  EXPECT_EQ(row.substr(9, 41), std::string(40, 'N') + " ");
}

TEST(RecordTable, ValuesWithoutFixedNotationStayShort) {
  CometRecord record;
  std::strcpy(record.name, "Extr\xEAme");
  record.perihelionJd = std::numeric_limits<double>::infinity();
  record.qOrSemiMajorAxis = 1.0e300;
  record.eccentricity = std::numeric_limits<double>::quiet_NaN();
  record.col88Value = -1.0e12;
  record.col97Value = 999999999999.5;
  record.col106Value = 5e-324;
  record.col115Value = -0.0;
  const std::string row = RowOf(record, 0);
  EXPECT_NE(row.find("Extr\xEAme "), std::string::npos) << row;
  // The blanks around each text make it match a whole cell: " 0.000000 ", from 5e-324, cannot
  // match inside " -0.000000 ".
  for (const char* expected :
       {" inf  - ", " 1.000000e+300 ", " nan ", " -1.000000e+12 ", " 999999999999.500000 ",
        " 0.000000 ", " -0.000000 "}) {
    EXPECT_NE(row.find(expected), std::string::npos) << expected << " in " << row;
  }
  // In fixed notation, 1.0e300 would need 301 digits before its point alone.
  EXPECT_LT(row.size(), 300u);
  EXPECT_EQ(row.back(), '\n');
}

}  // namespace
}  // namespace velorin
