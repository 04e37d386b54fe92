// The real velorin-convert binary, run as a child process: exit codes, which
// stream each message goes to, what the conversion, --names and --dump
// produce, and what the commands that read a velorin.bin make of a file that
// is none, a pipe or a device.

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "comet_record.h"
#include "conversion_run.h"
#include "messages.h"
#include "run_program.h"
#include "test_files.h"

#include "child_process.h"

#ifndef _WIN32
#include <unistd.h>
#endif

namespace velorin::testing {
namespace {

using test::MakeFolder;
using test::ProjectDataFile;
using test::ReadFileBytes;
using test::ScratchFolder;
using test::TestDataFile;
using test::WriteFileBytes;

#ifdef _WIN32
constexpr SystemErrorCode kPathNotFound = 3;  // ERROR_PATH_NOT_FOUND
#else
constexpr SystemErrorCode kPathNotFound = ENOENT;
#endif

std::string SamplePath() { return ProjectDataFile("Soft01Cmt-sample.txt"); }

std::string GoldenPath() { return TestDataFile("Soft01Cmt-sample.velorin.bin"); }

// Names each parameterised case after its label.
template <class Case>
std::string CaseLabel(const ::testing::TestParamInfo<Case>& caseInfo) {
  return caseInfo.param.label;
}

// velorin.bin of the sample as the library writes it in this build.
std::string LibraryConversionOfSample(const ScratchFolder& scratch) {
  const std::string folder = scratch.File("par-la-bibliotheque");
  EXPECT_TRUE(MakeFolder(folder));
  EXPECT_EQ(ConvertElementFile(SamplePath(), folder), ConversionResult::Completed);
  const std::optional<std::string> bytes = ReadFileBytes(DestinationFilePath(folder));
  EXPECT_TRUE(bytes);
  return bytes.value_or(std::string());
}

// The committed reference bytes of the sample's velorin.bin.
std::string GoldenRecordFile() {
  const std::optional<std::string> golden = ReadFileBytes(GoldenPath());
  EXPECT_TRUE(golden) << GoldenPath();
  return golden.value_or(std::string());
}

// ---------------------------------------------------------------------------
// Command-line forms that need no files: exit code and stream.

struct UsageCase {
  const char* label;
  std::vector<std::string> arguments;
  int exitCode;
};

// Test names and failure reports show the case by its label.
void PrintTo(const UsageCase& c, std::ostream* out) { *out << c.label; }

class CliUsage : public ::testing::TestWithParam<UsageCase> {};

TEST_P(CliUsage, ExitCodeAndStream) {
  const ScratchFolder scratch;
  const ProgramRun run = RunConverter(GetParam().arguments, scratch);
  EXPECT_EQ(run.exitCode, GetParam().exitCode);
  if (GetParam().exitCode == kExitSuccess) {
    EXPECT_FALSE(run.standardOutput.empty());
    EXPECT_EQ(run.standardError, "");
  } else {
    EXPECT_EQ(run.standardOutput, "");
    EXPECT_NE(run.standardError.find("velorin-convert --help"), std::string::npos)
        << run.standardError;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Forms, CliUsage,
    ::testing::Values(UsageCase{"NoArguments", {}, kExitUsage},
                      UsageCase{"Help", {"--help"}, kExitSuccess},
                      UsageCase{"ShortHelp", {"-h"}, kExitSuccess},
                      UsageCase{"Version", {"--version"}, kExitSuccess},
                      UsageCase{"HelpWithOperand", {"--help", "x"}, kExitUsage},
                      UsageCase{"VersionWithOperand", {"--version", "x"}, kExitUsage},
                      UsageCase{"UnknownLongOption", {"--frobnicate", "a", "b"}, kExitUsage},
                      UsageCase{"UnknownShortOption", {"-x", "a"}, kExitUsage},
                      UsageCase{"ConversionWithOneOperand", {"a"}, kExitUsage},
                      UsageCase{"ConversionWithThreeOperands", {"a", "b", "c"}, kExitUsage},
                      UsageCase{"SeparatorWithOneOperand", {"--", "a"}, kExitUsage},
                      // Not the root folder: surely not what was meant.
                      UsageCase{"EmptyDestination", {"a", ""}, kExitUsage},
                      UsageCase{"SeparatorEmptyDestination", {"--", "a", ""}, kExitUsage},
                      UsageCase{"NamesWithoutOperand", {"--names"}, kExitUsage},
                      UsageCase{"NamesWithTwoOperands", {"--names", "a", "b"}, kExitUsage},
                      UsageCase{"DumpWithoutOperand", {"--dump"}, kExitUsage},
                      UsageCase{"DumpWithTwoOperands", {"--dump", "a", "b"}, kExitUsage}),
    CaseLabel<UsageCase>);

TEST(CliText, VersionIsTheProgramVersion) {
  const ScratchFolder scratch;
  EXPECT_EQ(RunConverter({"--version"}, scratch).standardOutput, "velorin-convert 1.0.0.1\n");
}

TEST(CliText, HelpIsFrenchAndNamesEveryCommand) {
  const ScratchFolder scratch;
  const std::string help = RunConverter({"--help"}, scratch).standardOutput;
  for (const char* expected : {"Utilisation", "SOURCE DOSSIER", "--names SOURCE", "--dump FICHIER",
                               "--help", "--version", "Code de sortie",
                               "même si la sortie standard ne peut plus être écrite"}) {
    EXPECT_NE(help.find(expected), std::string::npos) << expected;
  }
}

TEST(CliText, UnknownOptionIsNamedInTheMessage) {
  const ScratchFolder scratch;
  EXPECT_NE(RunConverter({"--frobnicate"}, scratch).standardError.find("« --frobnicate »"),
            std::string::npos);
}

// ---------------------------------------------------------------------------
// Failures on real files: exit 1, nothing on stdout, the path on stderr.

struct FailureSetup {
  std::vector<std::string> arguments;
  std::string mustMention;
};

struct FailureCase {
  const char* label;
  std::function<FailureSetup(const ScratchFolder&)> prepare;
};

void PrintTo(const FailureCase& c, std::ostream* out) { *out << c.label; }

class CliFailure : public ::testing::TestWithParam<FailureCase> {};

TEST_P(CliFailure, ExitsWithOneAndExplainsOnStandardError) {
  const ScratchFolder scratch;
  const FailureSetup setup = GetParam().prepare(scratch);
  const ProgramRun run = RunConverter(setup.arguments, scratch);
  EXPECT_EQ(run.exitCode, kExitFailure);
  EXPECT_EQ(run.standardOutput, "");
  EXPECT_NE(run.standardError.find(setup.mustMention), std::string::npos)
      << "stderr: " << run.standardError << "\nexpected to contain: " << setup.mustMention;
}

std::string MadeFolder(const ScratchFolder& scratch, const char* name) {
  const std::string folder = scratch.File(name);
  EXPECT_TRUE(MakeFolder(folder));
  return folder;
}

std::string WrittenFile(const ScratchFolder& scratch, const char* name, std::size_t size) {
  const std::string path = scratch.File(name);
  EXPECT_TRUE(WriteFileBytes(path, std::string(size, 'x')));
  return path;
}

const std::string kOpenErrorText = "Erreur de l'ouverture du fichier ";

INSTANTIATE_TEST_SUITE_P(
    Files, CliFailure,
    ::testing::Values(
        FailureCase{"ConvertMissingSource",
                    [](const ScratchFolder& s) {
                      const std::string source = s.File("absent.txt");
                      return FailureSetup{{source, s.Path()}, kOpenErrorText + source};
                    }},
        FailureCase{"ConvertSourceIsAFolder",
                    [](const ScratchFolder& s) {
                      const std::string source = MadeFolder(s, "dossier-source");
                      return FailureSetup{{source, MadeFolder(s, "sortie")}, source};
                    }},
        FailureCase{"ConvertDestinationMissing",
                    [](const ScratchFolder& s) {
                      const std::string folder = s.File("absent");
                      // The same words as the wizard's box, the system's
                      // reason among them.
                      ConversionReport report;
                      report.error = kPathNotFound;
                      return FailureSetup{{SamplePath(), folder},
                                          ConversionMessage(ConversionResult::DestinationCreateFailed,
                                                            SamplePath(), folder, report) +
                                              "\n"};
                    }},
        FailureCase{"ConvertDestinationUnderAFile",
                    [](const ScratchFolder& s) {
                      const std::string folder =
                          WrittenFile(s, "fichier", 3) + kPathSeparator + "sous-dossier";
                      return FailureSetup{{SamplePath(), folder}, folder};
                    }},
        FailureCase{"NamesMissingSource",
                    [](const ScratchFolder& s) {
                      const std::string source = s.File("absent.txt");
                      return FailureSetup{{"--names", source}, kOpenErrorText + source};
                    }},
        FailureCase{"NamesSourceIsAFolder",
                    [](const ScratchFolder& s) {
                      const std::string source = MadeFolder(s, "dossier-source");
                      return FailureSetup{{"--names", source}, source};
                    }}),
    CaseLabel<FailureCase>);

// ---------------------------------------------------------------------------
// Conversion.

TEST(CliConvert, SampleGivesTheReferenceFileAndReportsItsRecords) {
  const ScratchFolder scratch;
  const std::string destination = MadeFolder(scratch, "destination");
  const ProgramRun run = RunConverter({SamplePath(), destination}, scratch);
  ASSERT_EQ(run.exitCode, kExitSuccess) << run.standardError;
  EXPECT_EQ(run.standardOutput,
            "33 enregistrements écrits dans " + DestinationFilePath(destination) + "\n");
  EXPECT_EQ(run.standardError, "");

  const std::optional<std::string> written = ReadFileBytes(DestinationFilePath(destination));
  ASSERT_TRUE(written);
  EXPECT_EQ(written->size(), 33 * kCometRecordSize);
  EXPECT_TRUE(*written == GoldenRecordFile());
  EXPECT_TRUE(*written == LibraryConversionOfSample(scratch));
}

// An editor that saves the file as UTF-8 puts a byte-order mark in front of
// it: the conversion, the names and the check see the file without it.
TEST(CliConvert, AByteOrderMarkFirstChangesNothing) {
  const ScratchFolder scratch;
  const std::optional<std::string> sample = ReadFileBytes(SamplePath());
  ASSERT_TRUE(sample);
  const std::string source = scratch.File("Soft01Cmt.txt");
  ASSERT_TRUE(WriteFileBytes(source, "\xEF\xBB\xBF" + *sample));
  const std::string destination = MadeFolder(scratch, "destination");
  const ProgramRun converted = RunConverter({source, destination}, scratch);
  ASSERT_EQ(converted.exitCode, kExitSuccess) << converted.standardError;
  EXPECT_TRUE(ReadFileBytes(DestinationFilePath(destination)) == GoldenRecordFile());

  const ProgramRun names = RunConverter({"--names", source}, scratch);
  EXPECT_EQ(names.exitCode, kExitSuccess);
  EXPECT_EQ(names.standardOutput, RunConverter({"--names", SamplePath()}, scratch).standardOutput);
  const ProgramRun checked = RunConverter({"--check", source}, scratch);
  EXPECT_EQ(checked.exitCode, kExitSuccess);
  const ProgramRun checkedWithout = RunConverter({"--check", SamplePath()}, scratch);
  EXPECT_EQ(SplitLines(checked.standardOutput).at(1), SplitLines(checkedWithout.standardOutput).at(1));
#ifndef _WIN32
  // Also when the file comes through a pipe, which cannot be read twice.
  const ProgramRun piped = RunProgramWithInput(ConverterPath(), {"--names", "/dev/stdin"}, scratch.Path(),
                                               "\xEF\xBB\xBF" + *sample);
  EXPECT_EQ(piped.standardOutput, names.standardOutput);
#endif
}

struct CountCase {
  const char* label;
  std::string source;
  std::string expectedCountText;
  std::size_t records;
};

void PrintTo(const CountCase& c, std::ostream* out) { *out << c.label; }

class CliRecordCount : public ::testing::TestWithParam<CountCase> {};

TEST_P(CliRecordCount, ReportsTheRecordsOfTheWrittenFile) {
  const ScratchFolder scratch;
  const std::string source = scratch.File("source.txt");
  ASSERT_TRUE(WriteFileBytes(source, GetParam().source));
  // A folder given with its final separator names the same velorin.bin.
  // None of these sources is a Skymap file: they are converted anyway.
  const std::string destination = MadeFolder(scratch, u8"dossier é");
  for (const std::string& folderText : {destination, destination + kPathSeparator}) {
    const ProgramRun run = RunConverter({"--force", source, folderText}, scratch);
    ASSERT_EQ(run.exitCode, kExitSuccess) << run.standardError;
    // The second run replaces the first one's file and says what changed.
    EXPECT_EQ(SplitLines(run.standardOutput).front(),
              GetParam().expectedCountText + " dans " + AsRedirected(DestinationFilePath(destination)));
    const std::optional<std::string> written = ReadFileBytes(DestinationFilePath(destination));
    ASSERT_TRUE(written);
    EXPECT_EQ(written->size(), GetParam().records * kCometRecordSize);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Sources, CliRecordCount,
    ::testing::Values(CountCase{"Empty", "", "0 enregistrement écrit", 0},
                      CountCase{"OneLine", "C/2020 F3 NEOWISE\n", "1 enregistrement écrit", 1},
                      CountCase{"TwoLinesOneBlank", "\r\nX\r\n", "2 enregistrements écrits", 2}),
    CaseLabel<CountCase>);

TEST(CliConvert, SourceStartingWithADashGoesAfterTheSeparator) {
  const ScratchFolder scratch;
  const std::string source = scratch.File("-tiret.txt");
  ASSERT_TRUE(WriteFileBytes(source, SplitLines(*ReadFileBytes(SamplePath()))[2] + "\n"));
  const ProgramRun run = RunConverter({"--", source, scratch.Path()}, scratch);
  EXPECT_EQ(run.exitCode, kExitSuccess) << run.standardError;
  EXPECT_EQ(run.standardOutput,
            "1 enregistrement écrit dans " + DestinationFilePath(scratch.Path()) + "\n");
  // And forced, for a source that is not a Skymap file.
  ASSERT_TRUE(WriteFileBytes(source, "C/2020 F3 NEOWISE\n"));
  const ProgramRun forced = RunConverter({"--force", "--", source, scratch.Path()}, scratch);
  EXPECT_EQ(forced.exitCode, kExitSuccess) << forced.standardError;
  EXPECT_EQ(SplitLines(forced.standardOutput).front(),
            "1 enregistrement écrit dans " + DestinationFilePath(scratch.Path()));
}

// ---------------------------------------------------------------------------
// Names.

std::string TrimmedColumnWhitespace(const std::string& text) {
  const char* whitespace = " \t\n\v\f\r";
  const std::size_t first = text.find_first_not_of(whitespace);
  if (first == std::string::npos) return std::string();
  return text.substr(first, text.find_last_not_of(whitespace) - first + 1);
}

TEST(CliNames, SampleNamesAreItsTrimmedFirstFortySevenColumns) {
  const std::optional<std::string> sample = ReadFileBytes(SamplePath());
  ASSERT_TRUE(sample);
  std::string expected;
  for (const std::string& line : SplitLines(*sample)) {
    expected += TrimmedColumnWhitespace(line.substr(0, 47)) + "\n";
  }
  const ScratchFolder scratch;
  const ProgramRun run = RunConverter({"--names", SamplePath()}, scratch);
  EXPECT_EQ(run.exitCode, kExitSuccess);
  EXPECT_EQ(run.standardError, "");
  EXPECT_EQ(SplitLines(run.standardOutput).size(), 33u);
  EXPECT_EQ(run.standardOutput, expected);
}

// The names must correspond one to one, in order, to the records the
// conversion writes for the same file, also where the reader's rules decide
// what a line is.
TEST(CliNames, ListOneNamePerRecordOnAnAwkwardFile) {
  const std::string accentedLine =
      "  Com\xE9te d'essai" + std::string(31, ' ') + "2028 09 13.9762  1.277543\r\n";
  const std::string longLine = std::string(499, 'a') + std::string(101, 'b') + "\r\n";
  const char nulLine[] = "  Nom\0cach\xE9  \r\n";
  const std::string source = accentedLine + longLine + std::string(nulLine, sizeof nulLine - 1) +
                             "Retour\rseul\r\n" + "Dernier avant Ctrl-Z\r\n\x1A" +
                             "Apr\xE8s Ctrl-Z\r\n";
  const std::vector<std::string> expectedNames = {
      "Com\xE9te d'essai", std::string(47, 'a'), std::string(47, 'b'), "Nom", "Retour\rseul",
      "Dernier avant Ctrl-Z"};

  const ScratchFolder scratch;
  const std::string sourcePath = scratch.File("source.txt");
  ASSERT_TRUE(WriteFileBytes(sourcePath, source));
  const ProgramRun names = RunConverter({"--names", sourcePath}, scratch);
  ASSERT_EQ(names.exitCode, kExitSuccess) << names.standardError;
  EXPECT_EQ(SplitLines(names.standardOutput), expectedNames);

  ASSERT_EQ(RunConverter({"--force", sourcePath, scratch.Path()}, scratch).exitCode, kExitSuccess);
  const std::optional<std::string> records = ReadFileBytes(DestinationFilePath(scratch.Path()));
  ASSERT_TRUE(records);
  ASSERT_EQ(records->size(), expectedNames.size() * kCometRecordSize);
  for (std::size_t i = 0; i < expectedNames.size(); ++i) {
    std::string field = expectedNames[i].substr(0, kCometNameFieldSize);
    field.resize(kCometNameFieldSize, '\0');
    EXPECT_EQ(records->substr(i * kCometRecordSize + 9, kCometNameFieldSize), field) << i;
  }
}

// A line that begins with NUL has no text: its name is an empty line of the
// list. The sanitizer build runs this too, and fails if the empty name
// reaches the output through a null pointer.
TEST(CliNames, LinesStartingWithNulListEmptyNames) {
  const ScratchFolder scratch;
  const std::string sourcePath = scratch.File("debut-nul.txt");
  ASSERT_TRUE(WriteFileBytes(sourcePath, std::string("\0cach\xE9\r\nSuivante\r\n\0", 19)));
  const ProgramRun run = RunConverter({"--names", sourcePath}, scratch);
  EXPECT_EQ(run.exitCode, kExitSuccess) << run.standardError;
  EXPECT_EQ(run.standardError, "");
  EXPECT_EQ(run.standardOutput, "\nSuivante\n\n");
}

// ---------------------------------------------------------------------------
// Record table.

std::string FormatFixed(double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%.6f", value);
  return text;
}

std::vector<std::string> Words(const std::string& text) {
  std::istringstream stream(text);
  std::vector<std::string> words;
  std::string word;
  while (stream >> word) words.push_back(word);
  return words;
}

TEST(CliDump, TableOfTheSampleHasOneRowPerRecordWithItsValues) {
  const ScratchFolder scratch;
  const std::string recordFile = scratch.File("velorin.bin");
  ASSERT_TRUE(WriteFileBytes(recordFile, GoldenRecordFile()));
  const ProgramRun run = RunConverter({"--dump", recordFile}, scratch);
  ASSERT_EQ(run.exitCode, kExitSuccess) << run.standardError;
  EXPECT_EQ(run.standardError, "");

  const std::vector<std::string> lines = SplitLines(run.standardOutput);
  ASSERT_EQ(lines.size(), 1u + 33u);
  EXPECT_EQ(Words(lines[0]).front(), "n");
  for (std::size_t i = 1; i < lines.size(); ++i) {
    EXPECT_EQ(Words(lines[i]).front(), std::to_string(i - 1)) << lines[i];
  }

  // Row 2 is C/1995 O1 Hale-Bopp, perihelion 1997 03 29.0284, q 0.925995,
  // e 0.994895; the name column is as wide as the name field.
  const std::string& row = lines[3];
  const std::size_t nameStart = 9;
  EXPECT_EQ(row.substr(nameStart, kCometNameFieldSize),
            "C/1995 O1 Hale-Bopp" + std::string(kCometNameFieldSize - 19, ' '));
  const std::vector<std::string> expected = {
      "2450536.528400", "1997-03-29", "00:40:53.8", FormatFixed(0.925995 / (1.0 - 0.994895)),
      "0.994895",       "130.731300", "281.809700", "89.733500", "-2.000000", "4.000000"};
  EXPECT_EQ(Words(row.substr(nameStart + kCometNameFieldSize)), expected) << row;
}

TEST(CliDump, EmptyRecordFileGivesTheHeadingOnly) {
  const ScratchFolder scratch;
  const std::string recordFile = scratch.File("vide.bin");
  ASSERT_TRUE(WriteFileBytes(recordFile, ""));
  const ProgramRun run = RunConverter({"--dump", recordFile}, scratch);
  EXPECT_EQ(run.exitCode, kExitSuccess);
  EXPECT_EQ(SplitLines(run.standardOutput).size(), 1u);
}

// ---------------------------------------------------------------------------
// The commands that read a velorin.bin, given a file that is none, a pipe or
// a device.

// A device that gives bytes for ever natively (zero records, all of them);
// Windows has none, so its NUL device stands for the kind.
std::string EndlessDevice() {
#ifdef _WIN32
  return "NUL";
#else
  return "/dev/zero";
#endif
}

struct RecordInputCase {
  const char* label;
  // The command line with `input` as the record file under test and `other`
  // as the second file of --diff.
  std::function<std::vector<std::string>(const std::string& input, const std::string& other)> arguments;
  std::size_t headingLines;  // lines of output before those of the records
  int exitWithRecords;       // for a record file that holds records
  int exitOnProblem;         // for one that is no record file
  bool outputAsItComes;      // false: the input is read whole before any output
};

void PrintTo(const RecordInputCase& c, std::ostream* out) { *out << c.label; }

// Bytes that reach the program through a pipe, which has no size that it
// could check beforehand. Natively the pipe is the standard input, named
// /dev/stdin as in `producer | velorin-convert --dump /dev/stdin`; the
// Windows build reads a named pipe that a thread of this test fills.
struct PipedRun {
  ProgramRun run;
  std::string path;  // what the program was given to read
};

class CliRecordInput : public ::testing::TestWithParam<RecordInputCase> {
 protected:
  void SetUp() override { ASSERT_TRUE(WriteFileBytes(m_empty, "")); }

  // With an empty record file as the other file of --diff.
  ProgramRun RunOn(const std::string& input) { return RunOn(input, m_empty); }

  ProgramRun RunOn(const std::string& input, const std::string& other) {
    return RunConverter(GetParam().arguments(input, other), m_scratch);
  }

  ProgramRun RunOnFileOf(const std::string& bytes) {
    const std::string path = m_scratch.File("velorin.bin");
    EXPECT_TRUE(WriteFileBytes(path, bytes));
    return RunOn(path);
  }

  PipedRun RunOnPipeOf(const std::string& bytes) {
#ifdef _WIN32
    FedPipe feed(m_scratch.Path(), bytes);
    EXPECT_FALSE(feed.Path().empty());
    return {RunOn(feed.Path()), feed.Path()};
#else
    ProgramRun run = RunProgramWithInput(ConverterPath(), GetParam().arguments("/dev/stdin", m_empty),
                                         m_scratch.Path(), bytes);
    EXPECT_TRUE(run.started);
    EXPECT_FALSE(run.timedOut);
    return {run, "/dev/stdin"};
#endif
  }

  const ScratchFolder m_scratch;
  const std::string m_empty = m_scratch.File("vide.bin");
};

std::string Repeated(const std::string& text, int times) {
  std::string result;
  for (int i = 0; i < times; ++i) result += text;
  return result;
}

// The refusal of an input of `size` bytes, which no number of records has.
std::string SizeRefusal(const std::string& path, std::size_t size) {
  return "Le fichier " + path + " n'est pas un fichier velorin.bin : sa taille (" + std::to_string(size) +
         " octets) n'est pas un multiple de 129 octets.";
}

// Nothing is shown of a file that is no record file: a table of it would
// look plausible and mean nothing.
TEST_P(CliRecordInput, FileThatIsNoRecordFileIsRefusedBeforeAnyOutput) {
  struct Problem {
    std::string path;
    std::string message;
  };
  // --diff with a file of records: none of them shows either.
  const std::string other = m_scratch.File("autre.bin");
  ASSERT_TRUE(WriteFileBytes(other, GoldenRecordFile().substr(0, kCometRecordSize)));
  const std::string absent = m_scratch.File("absent.bin");
  const std::string folder = m_scratch.File("dossier.bin");
  ASSERT_TRUE(MakeFolder(folder));
  const std::string oneByteTooMany = m_scratch.File("130.bin");
  ASSERT_TRUE(WriteFileBytes(oneByteTooMany, std::string(130, 'x')));
  const std::string oneByteShort = m_scratch.File("257.bin");
  ASSERT_TRUE(WriteFileBytes(oneByteShort, std::string(257, 'x')));
  const Problem problems[] = {
      {absent, "Erreur de l'ouverture du fichier " + absent},
#ifdef _WIN32
      {folder, "Erreur de l'ouverture du fichier " + folder},  // the C library opens no folder
#else
      {folder, "Erreur de lecture du fichier " + folder},  // it opens, but no read succeeds
#endif
      {oneByteTooMany, SizeRefusal(oneByteTooMany, 130)},
      {oneByteShort, SizeRefusal(oneByteShort, 257)},
  };
  for (const Problem& problem : problems) {
    const ProgramRun run = RunOn(problem.path, other);
    EXPECT_EQ(run.exitCode, GetParam().exitOnProblem) << problem.path;
    EXPECT_EQ(run.standardOutput, "") << problem.path;
    EXPECT_EQ(run.standardError, problem.message + "\n");
  }
}

// An endless stream of zero records: refused at once rather than read until
// someone kills the program.
TEST_P(CliRecordInput, DeviceIsRefused) {
  const std::string device = EndlessDevice();
  const ProgramRun run = RunOn(device);
  EXPECT_EQ(run.exitCode, GetParam().exitOnProblem);
  EXPECT_EQ(run.standardOutput, "");
  EXPECT_EQ(run.standardError, "Le fichier " + device +
                                   " n'est pas un fichier velorin.bin : c'est un périphérique, dont la "
                                   "lecture pourrait ne jamais finir.\n");
}

TEST_P(CliRecordInput, PipeGivesWhatTheFileOfItsBytesGives) {
  // More than a pipe holds at once, so the program reads while it is
  // written, and more records than the comparison reads at a time (8192).
  const int copies = 250;
  const std::string records = Repeated(GoldenRecordFile(), copies);
  const ProgramRun fromFile = RunOnFileOf(records);
  ASSERT_EQ(fromFile.exitCode, GetParam().exitWithRecords) << fromFile.standardError;

  const PipedRun piped = RunOnPipeOf(records);
  EXPECT_EQ(piped.run.exitCode, GetParam().exitWithRecords) << piped.run.standardError;
  EXPECT_EQ(piped.run.standardError, "");
  EXPECT_EQ(SplitLines(piped.run.standardOutput).size(), GetParam().headingLines + copies * 33u);
  EXPECT_TRUE(piped.run.standardOutput == fromFile.standardOutput);
}

TEST_P(CliRecordInput, EmptyPipeIsAnEmptyRecordFile) {
  const PipedRun piped = RunOnPipeOf("");
  EXPECT_EQ(piped.run.exitCode, kExitSuccess) << piped.run.standardError;
  EXPECT_EQ(SplitLines(piped.run.standardOutput).size(), GetParam().headingLines);
  EXPECT_EQ(piped.run.standardOutput, RunOn(m_empty).standardOutput);
}

// The output of the whole records, where it comes as they do, then the
// failure: the input was no record file.
TEST_P(CliRecordInput, PipeEndingInAPartialRecordFailsAfterTheWholeOnes) {
  const std::string whole = GoldenRecordFile().substr(0, 2 * kCometRecordSize);
  const PipedRun piped = RunOnPipeOf(whole + GoldenRecordFile().substr(whole.size(), 50));
  EXPECT_EQ(piped.run.exitCode, GetParam().exitOnProblem);
  const ProgramRun wholeOnes = RunOnFileOf(whole);
  if (GetParam().outputAsItComes) {
    EXPECT_EQ(SplitLines(piped.run.standardOutput).size(), GetParam().headingLines + 2u);
    EXPECT_EQ(piped.run.standardOutput, wholeOnes.standardOutput);
  } else {
    EXPECT_EQ(piped.run.standardOutput, "");
  }
  EXPECT_EQ(piped.run.standardError, SizeRefusal(piped.path, 308) + "\n");
}

INSTANTIATE_TEST_SUITE_P(
    Commands, CliRecordInput,
    ::testing::Values(
        RecordInputCase{"Dump", [](const std::string& input, const std::string&) {
                          return std::vector<std::string>{"--dump", input};
                        },
                        1, kExitSuccess, kExitFailure, true},
        RecordInputCase{"DumpCsv", [](const std::string& input, const std::string&) {
                          return std::vector<std::string>{"--dump", "--csv", input};
                        },
                        1, kExitSuccess, kExitFailure, true},
        RecordInputCase{"DiffNewFile", [](const std::string& input, const std::string& other) {
                          return std::vector<std::string>{"--diff", other, input};
                        },
                        0, kExitDifferent, kExitTrouble, true},
        // The previous file is read whole before the first line.
        RecordInputCase{"DiffPreviousFile", [](const std::string& input, const std::string& other) {
                          return std::vector<std::string>{"--diff", input, other};
                        },
                        0, kExitDifferent, kExitTrouble, false}),
    CaseLabel<RecordInputCase>);

// ---------------------------------------------------------------------------
// Output that cannot be written is a failure, not a silent cut.

#ifndef _WIN32
// Standard output fails once velorin.bin has been replaced (a full disk
// behind a redirection, a pipe whose reader has gone): the conversion does
// not die of SIGPIPE, and its status and words say that velorin.bin is new.
TEST(CliConvert, StandardOutputFailingAfterTheReplacementTakesNothingBack) {
  for (const bool closedPipe : {false, true}) {
    SCOPED_TRACE(closedPipe ? "a closed pipe" : "/dev/full");
    const ScratchFolder scratch;
    const std::string destination = MadeFolder(scratch, "destination");
    const std::string recordFile = DestinationFilePath(destination);
    ASSERT_TRUE(WriteFileBytes(recordFile, GoldenRecordFile().substr(0, kCometRecordSize)));
    ChildOptions options;
    int ends[2] = {-1, -1};
    if (closedPipe) {
      ASSERT_EQ(pipe(ends), 0);
      close(ends[0]);
      options.standardOutput = ends[1];
    } else {
      options.standardOutputPath = "/dev/full";
    }
    ChildProcess child;
    const bool started = child.Start(ConverterPath(), {SamplePath(), destination}, scratch.Path(), options);
    if (closedPipe) close(ends[1]);
    ASSERT_TRUE(started);
    ASSERT_TRUE(child.Wait());
    EXPECT_EQ(child.endingSignal, 0);
    EXPECT_EQ(child.exitCode, kExitSuccess);
    EXPECT_EQ(child.standardError, "Erreur d'écriture sur la sortie standard\nLe fichier " + recordFile +
                                       " a bien été remplacé (33 enregistrements écrits).\n");
    EXPECT_TRUE(ReadFileBytes(recordFile) == GoldenRecordFile());
  }
}

class CliFullOutput : public ::testing::TestWithParam<std::vector<std::string>> {};

TEST_P(CliFullOutput, FailsWhenStandardOutputIsFull) {
  const ScratchFolder scratch;
  std::vector<std::string> arguments = GetParam();
  if (arguments.back() == "<velorin.bin>") {
    arguments.back() = scratch.File("velorin.bin");
    ASSERT_TRUE(WriteFileBytes(arguments.back(), GoldenRecordFile()));
  }
  const ProgramRun run = RunConverter(arguments, scratch, "/dev/full");
  EXPECT_EQ(run.exitCode, kExitFailure);
  EXPECT_NE(run.standardError.find("sortie standard"), std::string::npos) << run.standardError;
}

// --check of a file that is no Skymap file fails as its answer; its report
// must still be out, or said not to be.
INSTANTIATE_TEST_SUITE_P(Commands, CliFullOutput,
                         ::testing::Values(std::vector<std::string>{"--names", SamplePath()},
                                           std::vector<std::string>{"--dump", "<velorin.bin>"},
                                           std::vector<std::string>{"--help"},
                                           std::vector<std::string>{
                                               "--check", TestDataFile(test::JoinPath("layouts", "http-404.html"))}));
#endif

}  // namespace
}  // namespace velorin::testing
