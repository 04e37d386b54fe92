// Files beyond 4 GiB, made sparse so that they take no disk space: they open,
// their size is measured exactly and their records are read at their place,
// on every build (32-bit targets too, where a 32-bit file offset fails to
// open them or wraps their size). A previous velorin.bin of that size is
// not compared.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

#include "comet_record.h"
#include "destination_path.h"
#include "record_diff.h"
#include "record_file.h"
#include "run_program.h"
#include "test_files.h"

namespace velorin::testing {
namespace {

using test::ScratchFolder;

// 2^32 + 17: past both 2 GiB and 4 GiB, and not a whole number of records.
constexpr std::uintmax_t kLargeSize = (std::uintmax_t{1} << 32) + 17;
// The first whole number of records past 4 GiB.
constexpr std::uint64_t kLargeRecordCount = (std::uint64_t{1} << 32) / kCometRecordSize + 1;

// Makes `path` a file of `size` bytes without writing them, through the
// standard library (built with 64-bit offsets on every target), so that the
// file is right whatever this build does. False when the file system refuses
// (a test then has nothing to measure).
bool MakeSparseFile(const std::string& path, std::uintmax_t size) {
  std::error_code error;
  if (!test::WriteFileBytes(path, "")) return false;
  std::filesystem::resize_file(std::filesystem::path(path), size, error);
  return !error;
}

class LargeFile : public ::testing::Test {
 protected:
  void SetUp() override {
    m_path = m_scratch.File("large.bin");
    if (!MakeSparseFile(m_path, kLargeSize)) {
      GTEST_SKIP() << "the file system of " << m_scratch.Path() << " cannot hold a file of "
                   << kLargeSize << " bytes";
    }
  }

  ScratchFolder m_scratch;
  std::string m_path;
};

TEST_F(LargeFile, SizeIsMeasuredExactlyAndRecordsAreReadAtTheirPlace) {
  const RecordFileReader cut(m_path);
  EXPECT_EQ(cut.Status(), RecordFileStatus::NotARecordFile);
  EXPECT_NE(cut.ProblemMessage(m_path).find("(" + std::to_string(kLargeSize) + " octets)"), std::string::npos);

  const std::string whole = m_scratch.File("records.bin");
  ASSERT_TRUE(MakeSparseFile(whole, kLargeRecordCount * kCometRecordSize));
  // The last record, past 4 GiB, marked so that a wrapped offset would miss it.
  std::FILE* file = std::fopen(whole.c_str(), "r+b");
  ASSERT_NE(file, nullptr);
#ifdef _WIN32
  ASSERT_EQ(_fseeki64(file, static_cast<__int64>((kLargeRecordCount - 1) * kCometRecordSize), SEEK_SET), 0);
#else
  ASSERT_EQ(fseeko(file, static_cast<off_t>((kLargeRecordCount - 1) * kCometRecordSize), SEEK_SET), 0);
#endif
  ASSERT_EQ(std::fwrite(std::string(kCometRecordSize, 'x').data(), 1, kCometRecordSize, file), kCometRecordSize);
  ASSERT_EQ(std::fclose(file), 0);

  RecordFileReader reader(whole);
  ASSERT_EQ(reader.Status(), RecordFileStatus::Readable);
  EXPECT_EQ(reader.RecordCount(), kLargeRecordCount);
  CometRecordBytes record{};
  ASSERT_TRUE(reader.ReadRecordsAt(kLargeRecordCount - 1, &record, 1));
  EXPECT_EQ(std::string(record.begin(), record.end()), std::string(kCometRecordSize, 'x'));
  ASSERT_TRUE(reader.Next(record)) << "the next record is still the first";
  EXPECT_EQ(std::string(record.begin(), record.end()), std::string(kCometRecordSize, '\0'));
  EXPECT_FALSE(reader.ReadRecordsAt(kLargeRecordCount, &record, 1)) << "past the last record";
}

// More records than any real database holds are not compared: the
// conversion goes on and says so, at once and in little memory.
TEST_F(LargeFile, PreviousFileOfTooManyRecordsIsNotCompared) {
  const std::string folder = m_scratch.File("base");
  ASSERT_TRUE(test::MakeFolder(folder));
  const std::string previous = DestinationFilePath(folder);
  const std::uint64_t count = RecordComparison::kMaxPreviousRecords + 1;
  ASSERT_TRUE(MakeSparseFile(previous, count * kCometRecordSize));
  RecordComparison comparison;
  std::string problem;
  EXPECT_EQ(comparison.OpenPrevious(folder, problem), RecordFileStatus::ReadFailed);
  const std::string tooMany = "Le fichier " + previous + " a trop d'enregistrements pour être comparé (" +
                              std::to_string(count) + ", plus de 8388608)";
  EXPECT_EQ(problem, tooMany);

  const ProgramRun run = RunConverter({test::ProjectDataFile("Soft01Cmt-sample.txt"), folder}, m_scratch);
  EXPECT_EQ(run.exitCode, 0) << run.standardError;
  EXPECT_EQ(run.standardOutput, "33 enregistrements écrits dans " + previous + "\n");
  EXPECT_EQ(run.standardError, "Pas de comparaison avec le fichier précédent : " + tooMany + "\n");

  // As many as may be compared: the file is taken.
  ASSERT_TRUE(MakeSparseFile(previous, (count - 1) * kCometRecordSize));
  RecordComparison largest;
  EXPECT_EQ(largest.OpenPrevious(folder, problem), RecordFileStatus::Readable) << problem;
  EXPECT_EQ(largest.PreviousCount(), count - 1);
}

TEST_F(LargeFile, DumpOpensItAndGivesItsSizeInTheRefusal) {
  const ProgramRun run = RunConverter({"--dump", m_path}, m_scratch);
  ASSERT_TRUE(run.started) << ConverterPath();
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.standardOutput, "");
  EXPECT_NE(run.standardError.find("(" + std::to_string(kLargeSize) + " octets)"), std::string::npos)
      << run.standardError;
}

}  // namespace
}  // namespace velorin::testing
