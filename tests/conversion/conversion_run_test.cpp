/*
 * Runs ConvertElementFile on real files in scratch folders and judges it by its result, the bytes
 * of velorin.bin and the names left in the folder. Where expected records come from
 * BuildCometRecord and EncodeCometRecord applied to the same lines, the tests check reading,
 * blocks and order rather than the encoding; the golden file tests pin the bytes and values
 * themselves. Several failure tests first put a known velorin.bin in place and require it to
 * survive. The write failure test works in a child process, because the file size limit it sets
 * would otherwise hold for the tests after it.
 */
#include "conversion_run.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "comet_record.h"
#include "messages.h"
#include "record_builder.h"
#include "sample_lines.h"
#include "test_files.h"

#ifndef _WIN32
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace velorin {
namespace {

// The system's codes for the reasons the tests meet.
#ifdef _WIN32
constexpr SystemErrorCode kPathNotFound = 3;      // ERROR_PATH_NOT_FOUND
constexpr SystemErrorCode kReplacingAFolder = 5;  // ERROR_ACCESS_DENIED
#else
constexpr SystemErrorCode kPathNotFound = ENOENT;
constexpr SystemErrorCode kReplacingAFolder = EISDIR;
#endif

using test::FolderEntries;
using test::HoldsOnlyTheRecordFile;
using test::JoinPath;
using test::kSampleLine;
using test::ReadFileBytes;
using test::SampleLines;
using test::ScratchFolder;
using test::WriteFileBytes;
using Names = std::vector<std::string>;

class ConversionTest : public ::testing::Test {
 protected:
  std::string Source(const std::string& bytes, const std::string& name = "source.txt") {
    const std::string path = m_folder.File(name);
    // EXPECT and not ASSERT: a fatal assertion returns without a value, which a function returning
    // std::string does not allow.
    EXPECT_TRUE(WriteFileBytes(path, bytes));
    return path;
  }

  // A destination folder holding a velorin.bin from an earlier run.
  std::string FolderWithPreviousFile(const std::string& name = "base") {
    return test::FolderWithRecordFile(m_folder, name, kPrevious);
  }

  // 16 characters plus the bytes 0, 1 and 2 make 19. The embedded zero makes a copy that stops at
  // a zero byte show up as a difference.
  const std::string kPrevious = std::string("previous records\0\x01\x02", 19);
  ScratchFolder m_folder;
};

TEST_F(ConversionTest, EmptySourceGivesAnEmptyFile) {
  const std::string source = Source("");
  ASSERT_EQ(ConvertElementFile(source, m_folder.Path()), ConversionResult::Completed);
  // The optional is compared as a whole: one without a value never equals a string, so a file that
  // could not be read does not pass for an empty one.
  EXPECT_EQ(ReadFileBytes(m_folder.File("velorin.bin")), std::string());
  EXPECT_EQ(FolderEntries(m_folder.Path()), (Names{"source.txt", "velorin.bin"}));
}

TEST_F(ConversionTest, OneRecordPerLineIncludingABlankOne) {
  // kSampleLine brings its own line end, so the added one makes an empty second line: three lines,
  // and 3 * 129 = 387 bytes.
  const std::string source = Source(kSampleLine + "\n" + kSampleLine);
  const std::string folder = FolderWithPreviousFile();
  ASSERT_EQ(ConvertElementFile(source, folder), ConversionResult::Completed);
  const std::optional<std::string> bytes = ReadFileBytes(JoinPath(folder, "velorin.bin"));
  ASSERT_TRUE(bytes);
  ASSERT_EQ(bytes->size(), 387u);
  const auto record = [&](std::size_t k) { return bytes->substr(129 * k, 129); };
  const auto expected = [](std::string_view line) {
    const CometRecordBytes encoded = EncodeCometRecord(BuildCometRecord(line));
    return std::string(encoded.begin(), encoded.end());
  };
  EXPECT_EQ(record(0), expected(kSampleLine));
  EXPECT_EQ(record(1), expected("\n"));
  EXPECT_EQ(record(2), expected(kSampleLine));
  EXPECT_EQ(FolderEntries(folder), Names{"velorin.bin"});
}

TEST_F(ConversionTest, RecordsOfAFileLongerThanOneWriteBlock) {
  // The records are written in blocks of a few thousand: ten thousand lines,
  // each different, cross several block boundaries and must come out whole
  // and in order.
  std::string text;
  std::vector<std::string> lines;
  for (int i = 0; i < 10000; ++i) {
    std::string line = kSampleLine;
    const std::string number = std::to_string(i);
    // As many characters go out as come in, so later columns stay where they are: for i = 1234,
    // positions 20 to 23 change and the length does not.
    line.replace(20, number.size(), number);    // in the name
    line.replace(100, number.size(), number);   // in col97
    lines.push_back(line);
    // The source line ends in CR LF while the copy in lines keeps LF, so the records match only if
    // the conversion treats both ends alike.
    text += line.substr(0, line.size() - 1) + "\r\n";
  }
  const std::string source = Source(text);
  ConversionReport report;
  ASSERT_EQ(ConvertElementFile(source, m_folder.Path(), &report), ConversionResult::Completed);
  EXPECT_EQ(report.recordsWritten, 10000u);
  const std::optional<std::string> bytes = ReadFileBytes(m_folder.File("velorin.bin"));
  ASSERT_TRUE(bytes);
  ASSERT_EQ(bytes->size(), 10000u * 129u);
  for (std::size_t k = 0; k < lines.size(); ++k) {
    const CometRecordBytes expected = EncodeCometRecord(BuildCometRecord(lines[k]));
    ASSERT_EQ(bytes->compare(129 * k, 129, std::string(expected.begin(), expected.end())), 0) << "record " << k;
  }
}

TEST_F(ConversionTest, MissingSourceCreatesNothing) {
  const std::string folder = FolderWithPreviousFile();
  EXPECT_EQ(ConvertElementFile(m_folder.File("missing.txt"), folder), ConversionResult::SourceOpenFailed);
  EXPECT_TRUE(HoldsOnlyTheRecordFile(folder, kPrevious)) << "no temporary file may remain";

  const std::string emptyFolder = m_folder.File("empty");
  ASSERT_TRUE(test::MakeFolder(emptyFolder));
  EXPECT_EQ(ConvertElementFile(m_folder.File("missing.txt"), emptyFolder), ConversionResult::SourceOpenFailed);
  EXPECT_EQ(ConvertElementFile("", emptyFolder), ConversionResult::SourceOpenFailed);
  EXPECT_EQ(FolderEntries(emptyFolder), Names{});
}

TEST_F(ConversionTest, DestinationFolderThatDoesNotExist) {
  const std::string source = Source(SampleLines(3));
  const std::string folder = m_folder.File("no-such-folder");
  ConversionReport report;
  EXPECT_EQ(ConvertElementFile(source, folder, &report), ConversionResult::DestinationCreateFailed);
  EXPECT_EQ(FolderEntries(m_folder.Path()), Names{"source.txt"});
  // No previous file: nothing is said of one.
  EXPECT_EQ(ConversionMessage(ConversionResult::DestinationCreateFailed, source, folder, report),
            "Impossible de créer le fichier " + DestinationFilePath(folder) + " : " +
                SystemErrorText(kPathNotFound));
}

TEST_F(ConversionTest, DestinationWhoseParentIsAFile) {
  const std::string source = Source(SampleLines(3));
  ASSERT_TRUE(WriteFileBytes(m_folder.File("plain-file"), "x"));
  // On Linux the system's reason here is ENOTDIR, not kPathNotFound; the test looks at the result
  // alone.
  EXPECT_EQ(ConvertElementFile(source, JoinPath(m_folder.File("plain-file"), "sub")),
            ConversionResult::DestinationCreateFailed);
  EXPECT_EQ(FolderEntries(m_folder.Path()), (Names{"plain-file", "source.txt"}));
}

TEST_F(ConversionTest, SourceThatIsAFolder) {
  const std::string folder = FolderWithPreviousFile();
  const std::string sourceFolder = m_folder.File("a-folder");
  ASSERT_TRUE(test::MakeFolder(sourceFolder));
#ifdef _WIN32
  // The Windows C library refuses to open a folder.
  EXPECT_EQ(ConvertElementFile(sourceFolder, folder), ConversionResult::SourceOpenFailed);
#else
  // Opening a folder for reading works on Linux; reading it fails.
  ConversionReport report;
  EXPECT_EQ(ConvertElementFile(sourceFolder, folder, &report), ConversionResult::SourceReadFailed);
  // As a previous velorin.bin exists, the message gains a second line about it; without one, as in
  // DestinationFolderThatDoesNotExist, it ends after the reason.
  EXPECT_EQ(ConversionMessage(ConversionResult::SourceReadFailed, sourceFolder, folder, report),
            "Erreur de lecture du fichier " + sourceFolder +
                " : un dossier porte ce nom\nLe fichier velorin.bin précédent est inchangé.");
#endif
  EXPECT_TRUE(HoldsOnlyTheRecordFile(folder, kPrevious)) << "no temporary file may remain";
}

// The source is closed before the new file replaces velorin.bin: Windows
// refuses to replace a file that is open, and the source may be that file.
TEST_F(ConversionTest, TheDestinationsOwnVelorinBinAsTheSource) {
  const std::string folder = FolderWithPreviousFile();
  const std::string previousAsSource = JoinPath(folder, "velorin.bin");
  // Takes the place of kPrevious: the file is now both the input of two lines and the one to be
  // replaced by 258 bytes of records.
  ASSERT_TRUE(WriteFileBytes(previousAsSource, kSampleLine + kSampleLine));
  ConversionReport report;
  ASSERT_EQ(ConvertElementFile(previousAsSource, folder, &report), ConversionResult::Completed)
      << ConversionMessage(ConversionResult::DestinationWriteFailed, previousAsSource, folder, report);
  const CometRecordBytes expected = EncodeCometRecord(BuildCometRecord(kSampleLine));
  const std::string record(expected.begin(), expected.end());
  EXPECT_TRUE(HoldsOnlyTheRecordFile(folder, record + record));
}

// A replacement the system refuses, here because a folder is named
// velorin.bin: the new file goes again and nothing is said of a previous
// velorin.bin, as there was none.
TEST_F(ConversionTest, ReplacementRefusedBecauseAFolderHasTheName) {
  const std::string source = Source(SampleLines(5000));
  const std::string folder = m_folder.File("base");
  ASSERT_TRUE(test::MakeFolder(folder));
  ASSERT_TRUE(test::MakeFolder(JoinPath(folder, "velorin.bin")));
  ASSERT_TRUE(WriteFileBytes(JoinPath(JoinPath(folder, "velorin.bin"), "kept.txt"), "kept"));
  ConversionReport report;
  EXPECT_EQ(ConvertElementFile(source, folder, &report), ConversionResult::DestinationWriteFailed);
  EXPECT_FALSE(report.previousFileExisted);
  // All 5000 records were written before the refusal, so the failure is that of the last step, the
  // replacement, though the result is the one of a failed write.
  EXPECT_EQ(report.recordsWritten, 5000u);
  EXPECT_EQ(ConversionMessage(ConversionResult::DestinationWriteFailed, source, folder, report),
            "Erreur d'écriture du fichier " + DestinationFilePath(folder) + " : " +
                SystemErrorText(kReplacingAFolder));
  EXPECT_EQ(FolderEntries(folder), Names{"velorin.bin"});
  EXPECT_EQ(ReadFileBytes(JoinPath(JoinPath(folder, "velorin.bin"), "kept.txt")), "kept");
}

#ifndef _WIN32
// Travels through the pipe as raw bytes, so its members must stay trivially copyable: a string or
// a pointer would mean nothing in the parent. ran stays false unless a whole outcome arrives,
// which keeps the default result Completed from passing for a real one.
struct LimitedRun {
  ConversionResult result = ConversionResult::Completed;
  SystemErrorCode error = 0;
  std::uint64_t recordsWritten = 0;
  bool ran = false;
};

// Runs ConvertElementFile in a child process that may write at most
// `limit` bytes per file; with SIGXFSZ ignored, write() then fails with
// EFBIG instead of ending the process. The child hands back its outcome
// through a pipe.
LimitedRun ConvertWithFileSizeLimit(const std::string& source, const std::string& folder, rlim_t limit) {
  LimitedRun run;
  int channel[2];
  if (pipe(channel) != 0) return run;
  const pid_t child = fork();
  if (child == 0) {
    close(channel[0]);
    const rlimit limits{limit, limit};
    // _exit leaves without running exit handlers or flushing stdio buffers copied by fork, which
    // could print the parent's pending output twice. Leaving here closes the pipe unwritten, and
    // the parent then gets ran = false.
    if (setrlimit(RLIMIT_FSIZE, &limits) != 0 || signal(SIGXFSZ, SIG_IGN) == SIG_ERR) _exit(100);
    ConversionReport report;
    LimitedRun outcome;
    outcome.result = ConvertElementFile(source, folder, &report);
    outcome.error = report.error;
    outcome.recordsWritten = report.recordsWritten;
    outcome.ran = true;
    _exit(write(channel[1], &outcome, sizeof outcome) == static_cast<ssize_t>(sizeof outcome) ? 0 : 101);
  }
  // The parent must drop its own write end before reading: while it is open, a child that ends
  // without writing would leave read() waiting for ever instead of at end of file.
  close(channel[1]);
  if (child > 0 && read(channel[0], &run, sizeof run) != static_cast<ssize_t>(sizeof run)) run.ran = false;
  close(channel[0]);
  int status = 0;
  if (child > 0) waitpid(child, &status, 0);
  return run;
}

TEST_F(ConversionTest, WriteFailureLeavesThePreviousFile) {
  constexpr std::size_t kBlock = test::kRecordsPerBlock * 129;  // the records written at a time
  struct Case {
    const char* what;
    int lines;
    rlim_t limit;
    std::uint64_t recordsWritten;  // before the failure
  };
  // The first limit lets three blocks through and cuts the fourth in half, so the count stops at 3
  // * kRecordsPerBlock. In the second, 100 records make 12900 bytes, less than a block, so the one
  // write comes at the end; 4096 bytes would hold 31 whole records, yet the count stays 0, as a
  // block that fails counts for nothing.
  const Case cases[] = {
      {"a write fails after three blocks (ten blocks of records, three and a half allowed)",
       10 * static_cast<int>(test::kRecordsPerBlock), 3 * kBlock + kBlock / 2, 3 * test::kRecordsPerBlock},
      {"only the last write fails (12900 bytes, 4 KiB allowed)", 100, 4 * 1024, 0},
  };
  for (const Case& c : cases) {
    const std::string source = Source(SampleLines(c.lines));
    const std::string folder = FolderWithPreviousFile(std::string("base-") + std::to_string(c.lines));
    const LimitedRun run = ConvertWithFileSizeLimit(source, folder, c.limit);
    // Stops here if the child handed nothing back, since the values below would then be the
    // defaults.
    ASSERT_TRUE(run.ran) << c.what;
    EXPECT_EQ(run.result, ConversionResult::DestinationWriteFailed) << c.what;
    EXPECT_EQ(run.error, EFBIG) << c.what;
    // The run stopped at the failure: nothing was written after it.
    EXPECT_EQ(run.recordsWritten, c.recordsWritten) << c.what;
    EXPECT_TRUE(HoldsOnlyTheRecordFile(folder, kPrevious)) << "no temporary file may remain";
  }
}

TEST_F(ConversionTest, RecordFileGetsTheUsualPermissionsOrThoseOfThePreviousOne) {
  // 0666 less the umask, as for any file the user creates (not 0600).
  const std::string source = Source(SampleLines(1));
  // The umask belongs to the whole process, so it is put back before the first assertion that
  // could leave the test. Here 0666 without the bits of 027 gives 0640.
  const mode_t previous = umask(027);
  const ConversionResult result = ConvertElementFile(source, m_folder.Path());
  umask(previous);
  ASSERT_EQ(result, ConversionResult::Completed);
  struct stat info {};
  ASSERT_EQ(stat(m_folder.File("velorin.bin").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0640u);

  // A velorin.bin that the user made readable by all but writable by the
  // owner alone stays so.
  ASSERT_EQ(chmod(m_folder.File("velorin.bin").c_str(), 0604), 0);
  // 0604 differs from the 0640 of the first run and from 0600, so finding it again shows that the
  // mode was taken from the old file.
  ASSERT_EQ(ConvertElementFile(source, m_folder.Path()), ConversionResult::Completed);
  ASSERT_EQ(stat(m_folder.File("velorin.bin").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0604u);
}
#endif

TEST_F(ConversionTest, FolderWithOrWithoutFinalSeparator) {
  const std::string source = Source(SampleLines(2));
  const std::string folder = FolderWithPreviousFile();
  ASSERT_EQ(ConvertElementFile(source, folder), ConversionResult::Completed);
  const std::optional<std::string> first = ReadFileBytes(JoinPath(folder, "velorin.bin"));
  // Without this the second comparison could pass on the first run's file even if the second run
  // wrote elsewhere.
  ASSERT_TRUE(WriteFileBytes(JoinPath(folder, "velorin.bin"), kPrevious));
  ASSERT_EQ(ConvertElementFile(source, folder + kPathSeparator), ConversionResult::Completed);
  const std::optional<std::string> second = ReadFileBytes(JoinPath(folder, "velorin.bin"));
  ASSERT_TRUE(first);
  EXPECT_EQ(first->size(), 258u);
  EXPECT_EQ(first, second);
  EXPECT_EQ(FolderEntries(folder), Names{"velorin.bin"});
}

TEST_F(ConversionTest, AccentedFolderAndFileNames) {
  // UTF-8 on every build, as the program holds paths (the Windows build
  // opens them through the W functions).
  const std::string folder = m_folder.File(u8"données");
  ASSERT_TRUE(test::MakeFolder(folder));
  // u8 literals are plain char up to C++17; from C++20 on they are char8_t and no longer convert
  // to std::string.
  const std::string source = Source(SampleLines(2), u8"éléments.txt");
  ASSERT_EQ(ConvertElementFile(source, folder), ConversionResult::Completed);
  const std::optional<std::string> bytes = ReadFileBytes(JoinPath(folder, "velorin.bin"));
  ASSERT_TRUE(bytes);
  EXPECT_EQ(bytes->size(), 258u);
  EXPECT_EQ(FolderEntries(folder), Names{"velorin.bin"});
  EXPECT_EQ(FolderEntries(m_folder.Path()), (Names{u8"données", u8"éléments.txt"}));
}

TEST_F(ConversionTest, ASecondRunReplacesTheFileWithIdenticalBytes) {
  const std::string source = Source(SampleLines(5));
  const std::string folder = FolderWithPreviousFile();
  // 5000 bytes against 5 * 129 = 645: overwriting in place without cutting the file would leave a
  // tail and the wrong size.
  ASSERT_TRUE(WriteFileBytes(JoinPath(folder, "velorin.bin"), std::string(5000, 'z')));  // longer than the result
  ASSERT_EQ(ConvertElementFile(source, folder), ConversionResult::Completed);
  const std::optional<std::string> first = ReadFileBytes(JoinPath(folder, "velorin.bin"));
  ASSERT_EQ(ConvertElementFile(source, folder), ConversionResult::Completed);
  const std::optional<std::string> second = ReadFileBytes(JoinPath(folder, "velorin.bin"));
  ASSERT_TRUE(first);
  EXPECT_EQ(first->size(), 5u * 129u);
  EXPECT_EQ(first, second);
  EXPECT_EQ(FolderEntries(folder), Names{"velorin.bin"});
}

TEST_F(ConversionTest, ConversionsSideBySideIntoOneFolder) {
  // Each run writes a new file of its own (unnamed, or veloXXX.tmp);
  // whichever replaces velorin.bin last, the result is complete and nothing
  // is left over.
  const std::string source = Source(SampleLines(2000));
  const std::string folder = FolderWithPreviousFile();
  constexpr int kThreads = 4;
  constexpr int kRunsEach = 5;
  // Starts as a failure, so a slot that no run fills is noticed. Each run has its own slot, t *
  // kRunsEach + r, for example 2 * 5 + 3 = 13, so the threads need no lock for the results.
  std::vector<ConversionResult> results(kThreads * kRunsEach, ConversionResult::SourceOpenFailed);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    // t is captured by value, as the loop changes it while threads start; the rest is taken by
    // reference and outlives the threads, which are joined below.
    threads.emplace_back([&, t] {
      for (int r = 0; r < kRunsEach; ++r) results[static_cast<std::size_t>(t * kRunsEach + r)] = ConvertElementFile(source, folder);
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (const ConversionResult result : results) EXPECT_EQ(result, ConversionResult::Completed);
  const std::optional<std::string> bytes = ReadFileBytes(JoinPath(folder, "velorin.bin"));
  ASSERT_TRUE(bytes);
  EXPECT_EQ(bytes->size(), 2000u * 129u);
  EXPECT_EQ(FolderEntries(folder), Names{"velorin.bin"});
}

TEST(DestinationFilePath, OneSeparatorBeforeTheFileName) {
  const std::string sep(1, kPathSeparator);
  const std::string other = kPathSeparator == '\\' ? "/" : "\\";
  struct Case {
    std::string folder;
    std::string expected;
  };
  // A separator is added unless the folder already ends in one, and doubled ones are not reduced.
  // An empty folder therefore gives a path from the root, not one in the current folder.
  const Case cases[] = {
      {"base", "base" + sep + "velorin.bin"},
      {"base" + sep, "base" + sep + "velorin.bin"},
      {"", sep + "velorin.bin"},
      {"base" + other, "base" + other + sep + "velorin.bin"},  // only the build's separator counts
      {"base" + sep + sep, "base" + sep + sep + "velorin.bin"},
  };
  for (const Case& c : cases) EXPECT_EQ(DestinationFilePath(c.folder), c.expected) << c.folder;
}

// The sample's records as committed: what both builds must write.
TEST(GoldenFile, TheSampleConvertsToTheCommittedBytes) {
  ScratchFolder folder;
  ASSERT_EQ(ConvertElementFile(test::ProjectDataFile("Soft01Cmt-sample.txt"), folder.Path()),
            ConversionResult::Completed);
  const std::optional<std::string> bytes = ReadFileBytes(folder.File("velorin.bin"));
  const std::optional<std::string> golden = ReadFileBytes(test::TestDataFile("Soft01Cmt-sample.velorin.bin"));
  ASSERT_TRUE(bytes);
  ASSERT_TRUE(golden);
  ASSERT_EQ(golden->size(), 33u * 129u);
  EXPECT_TRUE(*bytes == *golden) << "the conversion no longer gives the committed bytes";
}

// Decodes the committed file without running a conversion, so a golden file made anew from wrong
// output would fail here on values worked out separately.
TEST(GoldenFile, HaleBoppRecordHoldsItsElements) {
  const std::optional<std::string> golden = ReadFileBytes(test::TestDataFile("Soft01Cmt-sample.velorin.bin"));
  ASSERT_TRUE(golden);
  ASSERT_GE(golden->size(), 3u * 129u);
  CometRecordBytes bytes{};
  // Index 2 is the third record, bytes 258 to 386, hence the check above for at least three
  // records.
  std::memcpy(bytes.data(), golden->data() + 2 * 129, 129);
  const CometRecord record = DecodeCometRecord(bytes);
  // The name has 19 characters; the explicit zero makes 20, so the byte after the name is checked
  // too.
  EXPECT_EQ(std::string(record.name, 20), std::string("C/1995 O1 Hale-Bopp\0", 20));
  // 1997-03-29 0 h is 2451544.5 (2000-01-01) - 1095 - 1 + 87 days; the rest
  // comes back through hour, minute and second within rounding.
  EXPECT_NEAR(record.perihelionJd, 2450536.5 + 0.0284, 1e-8);
  // Compared exactly, while the perihelion time is rebuilt from parts and allowed 1e-8 day, just
  // under a millisecond. 1 - 0.994895 is the 0.005105 that divides below.
  EXPECT_EQ(record.eccentricity, 0.994895);
  // a = 0.925995 / 0.005105, from the decimal values.
  EXPECT_NEAR(record.qOrSemiMajorAxis, 181.3898139079334, 181.39 * 1e-9);
  EXPECT_EQ(record.col88Value, 130.7313);
  EXPECT_EQ(record.col121Value, 4.0);
  EXPECT_EQ(record.epochJd, 2451545.0);
}

}  // namespace
}  // namespace velorin
