#include "record_batch.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

namespace velorin {
namespace {

// A record as this program writes it, with bytes in its first and last
// numbers.
CometRecordBytes Record(const std::string& name, unsigned char last) {
  CometRecord fields;
  fields.epochJd = kJ2000JulianDay;
  CometRecordBytes record = EncodeCometRecord(fields);
  std::memcpy(record.data() + kNameFieldOffset, name.data(), name.size());
  record[kNameFieldOffset + kCometNameFieldSize] = 7;  // the first number's first byte
  record[kCometRecordSize - 1] = last;
  return record;
}

// A batch of a few hundred bytes takes records, packed or whole, until its
// bytes run out, and gives each back as it came.
TEST(RecordBatch, HoldsRecordsOfEveryFormUntilItsBytesRunOut) {
  std::vector<CometRecordBytes> records = {
      Record("", 1),                                    // no name at all
      Record("C/2020 F3 (NEOWISE)", 2),                 // packed, short
      Record(std::string(kCometNameFieldSize, 'X'), 3),  // a name that fills its field
      Record(std::string("A\0B", 3), 4),                // a zero byte inside the name
  };
  records.push_back(Record("1P/Halley", 5));
  records.back()[0] = 1;  // a reserved byte: held whole
  records.push_back(Record("2P/Encke", 6));
  records.back()[92] = 1;  // in the reserved number
  records.push_back(Record("3D/Biela", 7));
  records.back()[RecordFieldOfMember(offsetof(CometRecord, epochJd)).offset] ^= 1;  // an epoch other than J2000
  for (int i = 0; i < 20; ++i) records.push_back(Record("C/" + std::to_string(i), static_cast<unsigned char>(i)));

  RecordBatch batch;
  ASSERT_TRUE(batch.Allocate(1200, 0));
  std::size_t added = 0;
  while (!batch.Full()) {
    ASSERT_LT(added, records.size()) << "never full";
    batch.Add(records[added].data(), added);
    ++added;
  }
  EXPECT_GT(added, 7u);  // every form, and a little more
  batch.Arrange();
  std::size_t seen = 0;
  EXPECT_TRUE(batch.ForEach([&](const CometRecordBytes& record, std::uint32_t partner) {
    EXPECT_EQ(record, records[seen]) << "record " << seen;
    EXPECT_EQ(partner, RecordBatch::kNone);
    ++seen;
    return true;
  }));
  EXPECT_EQ(seen, added);
}

}  // namespace
}  // namespace velorin
