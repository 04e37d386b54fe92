// Rows of the record table where the record is not an ordinary comet.

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <string>

#include "comet_record.h"
#include "record_table.h"
#include "text_format.h"

namespace velorin {
namespace {

std::string RowOf(const CometRecord& record, std::size_t index,
                  NameForm nameForm = NameForm::AsStored) {
  std::string row;
  AppendRecordTableRow(row, index, EncodeCometRecord(record), nameForm);
  return row;
}

TEST(RecordTable, FullNameFieldHasNoTerminatorAndIsShownWhole) {
  CometRecord record;
  std::memset(record.name, 'N', sizeof record.name);
  record.qOrSemiMajorAxis = 1.5;  // the byte after the name field in memory
  const std::string row = RowOf(record, 7);
  EXPECT_EQ(row.substr(0, 9), "      7  ");
  EXPECT_EQ(row.substr(9, 41), std::string(40, 'N') + " ");
}

// On a terminal the name's control bytes are escaped; the columns after it
// stay where they are as long as the escaped name fits the 40 characters.
TEST(RecordTable, VisibleNameIsPaddedToItsShownWidth) {
  CometRecord record;
  std::strcpy(record.name, "A\x1b[2JB\\");
  const std::string stored = RowOf(record, 0);
  const std::string visible = RowOf(record, 0, NameForm::Visible);
  EXPECT_EQ(stored.substr(9, 41), std::string("A\x1b[2JB\\") + std::string(34, ' '));
  EXPECT_EQ(visible.substr(9, 41), std::string("A\\x1b[2JB\\\\") + std::string(30, ' '));
  EXPECT_EQ(visible.substr(50), stored.substr(50));
  // A name that grows beyond the field pushes the rest of the row along.
  std::memset(record.name, '\x7f', sizeof record.name);
  const std::string wide = RowOf(record, 0, NameForm::Visible);
  EXPECT_EQ(wide.substr(9, 160), [] {
    std::string escapes;
    for (int i = 0; i < 40; ++i) escapes += "\\x7f";
    return escapes;
  }());
  EXPECT_EQ(wide.substr(169, 2), "  ");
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
  for (const char* expected :
       {" inf  - ", " 1.000000e+300 ", " nan ", " -1.000000e+12 ", " 999999999999.500000 ",
        " 0.000000 ", " -0.000000 "}) {
    EXPECT_NE(row.find(expected), std::string::npos) << expected << " in " << row;
  }
  EXPECT_LT(row.size(), 300u);
  EXPECT_EQ(row.back(), '\n');
}

// Every column of the heading ends where the rows' column ends, whatever
// letters the headings take: the line of the heading is as wide as a row.
TEST(RecordTable, HeadingIsAsWideAsARow) {
  CometRecord record;
  std::strcpy(record.name, "C/1995 O1 Hale-Bopp");
  record.perihelionJd = 2450536.5284;
  const std::string row = RowOf(record, 2);
  std::string heading;
  AppendRecordTableHeading(heading);
  EXPECT_EQ(TextWidth(heading), row.size()) << heading << row;
  EXPECT_EQ(heading.back(), '\n');
}

}  // namespace
}  // namespace velorin
