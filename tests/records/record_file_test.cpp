// RecordFileReader on a regular file that changes while it is read: the
// records end where the file was measured, and a file that has become
// shorter or longer by then is a read failure, not a shorter or a cut list.

#include "record_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_files.h"

namespace velorin {
namespace {

using test::ScratchFolder;
using test::WriteFileBytes;

// More records than the C library's buffer holds, so that the reader reads
// the file itself again after the change.
constexpr std::size_t kRecords = 100;

std::string RecordsOf(std::size_t count) {
  std::string bytes;
  for (std::size_t i = 0; i < count; ++i) bytes += std::string(kCometRecordSize, static_cast<char>('a' + i % 26));
  return bytes;
}

TEST(RecordFileReader, ReadsAsManyRecordsAsMeasuredAndFailsWhenTheFileChanged) {
  struct Case {
    const char* label;
    std::string after;  // what the file holds once the reader has measured it
    RecordFileStatus status;
  };
  const Case cases[] = {
      {"unchanged", RecordsOf(kRecords), RecordFileStatus::Readable},
      {"shorter", RecordsOf(kRecords / 10), RecordFileStatus::ReadFailed},
      {"one record longer", RecordsOf(kRecords + 1), RecordFileStatus::ReadFailed},
      {"one byte longer", RecordsOf(kRecords) + "x", RecordFileStatus::ReadFailed},
  };
  const ScratchFolder scratch;
  for (const Case& c : cases) {
    for (const bool oneByOne : {true, false}) {
      SCOPED_TRACE(std::string(c.label) + (oneByOne ? ", record by record" : ", many at a time"));
      const std::string path = scratch.File("velorin.bin");
      ASSERT_TRUE(WriteFileBytes(path, RecordsOf(kRecords)));
      RecordFileReader reader(path);
      ASSERT_EQ(reader.Status(), RecordFileStatus::Readable);
      ASSERT_EQ(reader.RecordCount(), kRecords);
      ASSERT_TRUE(WriteFileBytes(path, c.after));

      std::vector<CometRecordBytes> records(kRecords + 10);
      std::size_t read = 0;
      if (oneByOne) {
        while (read < records.size() && reader.Next(records[read])) ++read;
      } else {
        read = reader.ReadRecords(records.data(), records.size());
      }
      EXPECT_EQ(reader.Status(), c.status);
      if (c.status == RecordFileStatus::Readable) {
        EXPECT_EQ(read, kRecords);
        EXPECT_FALSE(reader.Next(records[0])) << "records past the measured end";
        EXPECT_EQ(reader.Status(), RecordFileStatus::Readable);
      } else {
        EXPECT_LE(read, kRecords);
        EXPECT_EQ(reader.ProblemMessage(path), "Erreur de lecture du fichier " + path);
      }
    }
  }
}

}  // namespace
}  // namespace velorin
