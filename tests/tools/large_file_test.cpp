// Files beyond 4 GiB, made sparse so that they take no disk space: they open,
// and their size is measured exactly, on every build (32-bit targets too,
// where a 32-bit file offset fails to open them or wraps their size).

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

#include "file_handle.h"
#include "run_program.h"
#include "stream_size.h"
#include "test_files.h"

namespace velorin::testing {
namespace {

using test::ScratchFolder;

// 2^32 + 17: past both 2 GiB and 4 GiB, and not a whole number of records.
constexpr std::uintmax_t kLargeSize = (std::uintmax_t{1} << 32) + 17;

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

TEST_F(LargeFile, SizeIsMeasuredExactlyAndTheStreamIsBackAtItsStart) {
  FileHandle file = OpenForBinaryRead(m_path);
  ASSERT_TRUE(file) << m_path;
  std::uint64_t size = 0;
  ASSERT_TRUE(MeasureStreamSize(file.get(), size));
  EXPECT_EQ(size, kLargeSize);
  EXPECT_EQ(std::fgetc(file.get()), 0) << "a sparse file reads as zero bytes from its start";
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
