// velorin-convert stopped part-way: interrupted, killed outright, or writing
// past the file-size limit. Each run reads its source from a pipe that the
// test feeds, so that it is surely in the middle of its work, waiting for
// more, when the test acts.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "child_process.h"
#include "comet_record.h"
#include "conversion_run.h"
#include "messages.h"
#include "run_program.h"
#include "system_file_steps.h"
#include "test_files.h"

#ifndef _WIN32
#include <csignal>
#endif

namespace velorin::testing {
namespace {

using test::FolderEntries;
using test::FolderWithRecordFile;
using test::HoldsOnlyTheRecordFile;
using test::JoinPath;
using test::ReadFileBytes;
using test::ScratchFolder;
using test::WriteFileBytes;
using Names = std::vector<std::string>;

const std::string kOldContent = "ancien velorin.bin";
// Enough lines for several blocks of records to be written before the test
// acts: the run has read all but what the pipe holds once the writes return.
constexpr std::size_t kFedBytes = 4u << 20;

std::string SampleText() {
  const std::optional<std::string> sample =
      ReadFileBytes(test::ProjectDataFile("Soft01Cmt-sample.txt"));
  EXPECT_TRUE(sample);
  return sample.value_or(std::string());
}

// The sample's lines repeated to at least `bytes` bytes.
std::string ElementLines(std::size_t bytes) {
  const std::string sample = SampleText();
  std::string text;
  while (!sample.empty() && text.size() < bytes) text += sample;
  return text;
}

// Starts a conversion of `pipe` into `folder` and feeds it `bytes` of
// lines; the pipe stays open, so the run then waits for more.
void StartFedConversion(ChildProcess& child, SourcePipe& pipe, const std::string& folder,
                        const ScratchFolder& scratch, std::size_t bytes) {
  ASSERT_FALSE(pipe.Path().empty());
  ASSERT_TRUE(child.Start(ConverterPath(), {pipe.Path(), folder}, scratch.Path()));
  ASSERT_TRUE(pipe.WaitForReader()) << "the converter never opened its source";
  ASSERT_TRUE(pipe.Write(ElementLines(bytes)));
}

// The new record files of runs in `folder`.
Names NewRecordFiles(const std::string& folder) {
  Names found;
  for (const std::string& name : FolderEntries(folder)) {
    if (IsNewRecordFileName(name)) found.push_back(name);
  }
  return found;
}

#ifndef _WIN32

struct SignalCase {
  const char* label;
  int signal;
};

void PrintTo(const SignalCase& c, std::ostream* out) { *out << c.label; }

std::string SignalLabel(const ::testing::TestParamInfo<SignalCase>& caseInfo) {
  return caseInfo.param.label;
}

class CliInterrupted : public ::testing::TestWithParam<SignalCase> {};

TEST_P(CliInterrupted, RemovesItsFileKeepsTheOldOneAndSaysSo) {
  const ScratchFolder scratch;
  const std::string folder = FolderWithRecordFile(scratch, "bases", kOldContent);
  SourcePipe pipe(scratch.Path());
  ChildProcess child;
  ASSERT_NO_FATAL_FAILURE(StartFedConversion(child, pipe, folder, scratch, kFedBytes));
  ASSERT_TRUE(child.Signal(GetParam().signal));
  // Should the signal have come just before the run went back to wait for
  // input, the end of the input lets it see the request.
  pipe.Close();
  ASSERT_TRUE(child.Wait());

  EXPECT_EQ(child.endingSignal, 0) << "ended by the signal itself";
  EXPECT_EQ(child.exitCode, 128 + GetParam().signal);
  EXPECT_EQ(child.standardOutput, "");
  ConversionReport report;
  report.previousFileExisted = true;
  EXPECT_EQ(child.standardError,
            ConversionMessage(ConversionResult::Interrupted, pipe.Path(), folder, report) + "\n");
  EXPECT_TRUE(HoldsOnlyTheRecordFile(folder, kOldContent));
}

INSTANTIATE_TEST_SUITE_P(Signals, CliInterrupted,
                         ::testing::Values(SignalCase{"CtrlC", SIGINT},
                                           SignalCase{"Terminate", SIGTERM},
                                           SignalCase{"HangUp", SIGHUP}),
                         SignalLabel);

TEST(CliFileSizeLimit, WritingPastItIsAWriteFailure) {
  const ScratchFolder scratch;
  const std::string folder = FolderWithRecordFile(scratch, "bases", kOldContent);
  const std::string source = scratch.File("source.txt");
  ASSERT_TRUE(WriteFileBytes(source, ElementLines(3u << 20)));
  ChildOptions limited;
  limited.fileSizeLimit = 1u << 20;
  ChildProcess child;
  ASSERT_TRUE(child.Start(ConverterPath(), {source, folder}, scratch.Path(), limited));
  ASSERT_TRUE(child.Wait());
  EXPECT_EQ(child.endingSignal, 0) << "ended by SIGXFSZ";
  EXPECT_EQ(child.exitCode, 1);
  EXPECT_NE(child.standardError.find("Erreur d'écriture du fichier " + DestinationFilePath(folder) +
                                     " : taille maximale de fichier dépassée\n"),
            std::string::npos)
      << child.standardError;
  EXPECT_TRUE(HoldsOnlyTheRecordFile(folder, kOldContent));
}

#endif

// Killed outright, a run cannot clean up: natively its file has no name yet,
// so nothing is left; on Windows its file stays until the next run into the
// folder removes it.
TEST(CliKilled, LeavesNothingAfterTheNextRun) {
  const ScratchFolder scratch;
  const std::string folder = FolderWithRecordFile(scratch, "bases", kOldContent);
  {
    SourcePipe pipe(scratch.Path());
    ChildProcess child;
    ASSERT_NO_FATAL_FAILURE(StartFedConversion(child, pipe, folder, scratch, kFedBytes));
    ASSERT_TRUE(child.Kill());
    ASSERT_TRUE(child.Wait());
  }
  EXPECT_EQ(ReadFileBytes(JoinPath(folder, kRecordFileName)), kOldContent);
  Names expected = NewRecordFiles(folder);
#ifdef _WIN32
  EXPECT_EQ(expected.size(), 1u) << "the killed run's file";
#else
  EXPECT_TRUE(expected.empty()) << "the killed run's file had a name";
#endif
  expected.push_back(kRecordFileName);
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(FolderEntries(folder), expected) << "only the old file and the killed run's";

  const ProgramRun next = RunConverter({test::ProjectDataFile("Soft01Cmt-sample.txt"), folder}, scratch);
  ASSERT_EQ(next.exitCode, 0) << next.standardError;
  const std::optional<std::string> sample = ReadFileBytes(test::TestDataFile("Soft01Cmt-sample.velorin.bin"));
  ASSERT_TRUE(sample);
  EXPECT_TRUE(HoldsOnlyTheRecordFile(folder, *sample));
}

// The clean-up of one run never takes the file of another that is still
// writing: that run then completes, and its records are the result.
TEST(CliSideBySide, ARunStillWritingKeepsItsFile) {
  const ScratchFolder scratch;
  const std::string folder = FolderWithRecordFile(scratch, "bases", kOldContent);
  SourcePipe pipe(scratch.Path());
  ChildProcess writer;
  ASSERT_NO_FATAL_FAILURE(StartFedConversion(writer, pipe, folder, scratch, kFedBytes));
  const Names writing = NewRecordFiles(folder);

  const ProgramRun other = RunConverter({test::ProjectDataFile("Soft01Cmt-sample.txt"), folder}, scratch);
  ASSERT_EQ(other.exitCode, 0) << other.standardError;
  EXPECT_EQ(NewRecordFiles(folder), writing) << "the file of the run still writing was touched";

  pipe.Close();
  ASSERT_TRUE(writer.Wait());
  ASSERT_EQ(writer.exitCode, 0) << writer.standardError;
  const std::string fed = ElementLines(kFedBytes);
  const std::size_t records = static_cast<std::size_t>(std::count(fed.begin(), fed.end(), '\n'));
  EXPECT_EQ(writer.standardOutput, std::to_string(records) + " enregistrements écrits dans " +
                                       DestinationFilePath(folder) + "\n");
  const std::optional<std::string> written = ReadFileBytes(JoinPath(folder, kRecordFileName));
  ASSERT_TRUE(written);
  EXPECT_EQ(written->size(), records * kCometRecordSize);
  EXPECT_EQ(FolderEntries(folder), Names{kRecordFileName});
}

}  // namespace
}  // namespace velorin::testing
