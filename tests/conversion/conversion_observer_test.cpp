// The observer of a conversion run: it sees every line with the record that
// goes to the file, and a declined run leaves velorin.bin as it was.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "comet_record.h"
#include "conversion_run.h"
#include "messages.h"
#include "test_files.h"

namespace velorin {
namespace {

using test::FolderEntries;
using test::HoldsOnlyTheRecordFile;
using test::JoinPath;
using test::ReadFileBytes;
using test::ScratchFolder;
using test::WriteFileBytes;
using Names = std::vector<std::string>;

// Copies each line and record during the call, so the test can compare them after the run without
// needing the caller's buffers to live on. Both overrides are noexcept, so an exception from the
// growing containers would end the test process.
class RecordingObserver final : public ConversionObserver {
 public:
  explicit RecordingObserver(bool accept) : m_accept(accept) {}

  void OnRecord(std::string_view line, const unsigned char* record) noexcept override {
    m_lines.emplace_back(line);
    // The explicit length matters: a record is raw bytes and may hold zeros, which would cut short
    // a copy made as a C string.
    m_records.append(reinterpret_cast<const char*>(record), kCometRecordSize);
  }
  bool AcceptRecords() noexcept override {
    ++m_asked;
    // Taken at the moment of the question, this count shows whether every record had been handed
    // out by then; the final total alone could not tell.
    m_recordsWhenAsked = m_records.size() / kCometRecordSize;
    return m_accept;
  }

  std::vector<std::string> m_lines;
  std::string m_records;
  int m_asked = 0;
  std::size_t m_recordsWhenAsked = 0;

 private:
  bool m_accept;
};

// More lines than one block of records, so that records handed out before
// and after a block is written are all seen; CR LF ends that the observer
// must see as the conversion reads them.
std::string ManyLines(std::vector<std::string>& expectedLines) {
  std::string text;
  for (int i = 0; i < 9000; ++i) {
    const std::string line = "Comet " + std::to_string(i) + std::string(40, ' ') + "2024 01 0" +
                             std::to_string(1 + i % 9) + ".5  1.000000       0.500000";
    text += line + "\r\n";
    // The source gets CR LF but the expected line ends in LF alone, so the comparison fails if the
    // carriage return reaches the observer.
    expectedLines.push_back(line + "\n");
  }
  return text;
}

TEST(ConversionObserver, SeesEveryLineAndExactlyTheBytesWritten) {
  const ScratchFolder folder;
  std::vector<std::string> expectedLines;
  const std::string source = folder.File("source.txt");
  ASSERT_TRUE(WriteFileBytes(source, ManyLines(expectedLines)));
  RecordingObserver observer(true);
  ASSERT_EQ(ConvertElementFile(source, folder.Path(), nullptr, nullptr, &observer), ConversionResult::Completed);
  EXPECT_EQ(observer.m_lines, expectedLines);
  EXPECT_EQ(observer.m_asked, 1);
  // Equal to the number of lines, so the question came after the last record and not after the
  // first block.
  EXPECT_EQ(observer.m_recordsWhenAsked, expectedLines.size());
  const std::optional<std::string> written = ReadFileBytes(folder.File("velorin.bin"));
  ASSERT_TRUE(written);
  // A plain comparison inside EXPECT_TRUE keeps more than a megabyte of binary out of the log when
  // it fails: 9000 records of 129 bytes are 1161000 bytes.
  EXPECT_TRUE(*written == observer.m_records) << "the observed records differ from the file";
}

TEST(ConversionObserver, DeclinedRecordsLeaveThePreviousFileAndNoTemporaryOne) {
  const ScratchFolder scratch;
  const std::string folder = scratch.File("base");
  ASSERT_TRUE(test::MakeFolder(folder));
  // The length 18 counts 16 characters, the zero and the byte 1; without it the string would end
  // at the zero.
  const std::string previous("previous records\0\x01", 18);
  ASSERT_TRUE(WriteFileBytes(JoinPath(folder, "velorin.bin"), previous));
  std::vector<std::string> lines;
  const std::string source = scratch.File("source.txt");
  ASSERT_TRUE(WriteFileBytes(source, ManyLines(lines)));

  RecordingObserver observer(false);
  EXPECT_EQ(ConvertElementFile(source, folder, nullptr, nullptr, &observer), ConversionResult::Declined);
  EXPECT_EQ(observer.m_asked, 1);
  EXPECT_EQ(observer.m_recordsWhenAsked, lines.size());
  EXPECT_TRUE(HoldsOnlyTheRecordFile(folder, previous));

  // Without a previous file, nothing is left at all.
  const std::string empty = scratch.File("vide");
  ASSERT_TRUE(test::MakeFolder(empty));
  RecordingObserver again(false);
  EXPECT_EQ(ConvertElementFile(source, empty, nullptr, nullptr, &again), ConversionResult::Declined);
  EXPECT_EQ(FolderEntries(empty), Names{});
}

TEST(ConversionObserver, IsNotAskedWhenTheRunFailsBefore) {
  const ScratchFolder folder;
  RecordingObserver observer(true);
  // This observer would accept, so its zero count comes from the failed open and not from its
  // answer.
  EXPECT_EQ(ConvertElementFile(folder.File("absent.txt"), folder.Path(), nullptr, nullptr, &observer),
            ConversionResult::SourceOpenFailed);
  EXPECT_EQ(observer.m_asked, 0);
  EXPECT_TRUE(observer.m_lines.empty());
}

TEST(ConversionObserver, DeclinedMessageNamesTheSourceAndKeepsTheOldFile) {
  ConversionReport report;
  report.previousFileExisted = true;
  const std::string message = ConversionMessage(ConversionResult::Declined, "src.txt", "base", report);
  EXPECT_NE(message.find("src.txt"), std::string::npos) << message;
  // The search text stops before the accented last letter of the word, so the check does not
  // depend on how that letter is encoded.
  EXPECT_NE(message.find("inchang"), std::string::npos) << message;
  // No previous velorin.bin: nothing to call unchanged.
  const std::string withoutPrevious = ConversionMessage(ConversionResult::Declined, "src.txt", "base");
  EXPECT_NE(withoutPrevious.find("src.txt"), std::string::npos) << withoutPrevious;
  EXPECT_EQ(withoutPrevious.find("inchang"), std::string::npos) << withoutPrevious;
}

}  // namespace
}  // namespace velorin
