// velorin-convert as a scripted update uses it: the check of the source, the
// refusal of a file that is not a Skymap file and --force, the comparison
// with the velorin.bin replaced, and --diff.

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "child_process.h"
#include "comet_record.h"
#include "conversion_run.h"
#include "junk_tails.h"
#include "messages.h"
#include "record_builder.h"
#include "run_program.h"
#include "skymap_check.h"
#include "system_error.h"
#include "test_files.h"

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace velorin::testing {
namespace {

using test::FolderEntries;
using test::HoldsOnlyTheRecordFile;
using test::JoinPath;
using test::MakeFolder;
using test::ReadFileBytes;
using test::ScratchFolder;
using test::WriteFileBytes;
using Names = std::vector<std::string>;

// What the system says when the new file cannot take the place of a folder.
#ifdef _WIN32
constexpr SystemErrorCode kReplacingAFolder = 5;  // ERROR_ACCESS_DENIED
#else
constexpr SystemErrorCode kReplacingAFolder = EISDIR;
#endif

std::string FileText(const std::string& path) {
  const std::optional<std::string> bytes = ReadFileBytes(path);
  EXPECT_TRUE(bytes) << path;
  return bytes.value_or(std::string());
}

std::string SamplePath() { return test::ProjectDataFile("Soft01Cmt-sample.txt"); }
std::string Layout(const std::string& name) { return FileText(test::TestDataFile(JoinPath("layouts", name))); }

std::string Joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

std::string WithBlankLineAfterEach(const std::string& text) {
  std::string result;
  for (const std::string& line : SplitLines(text)) result += line + "\r\n\r\n";
  return result;
}

// velorin.bin of `source` as the library writes it: what a conversion
// "exactly as today" gives.
std::string LibraryConversion(const ScratchFolder& scratch, const std::string& source) {
  const std::string folder = scratch.File("par-la-bibliotheque");
  MakeFolder(folder);
  EXPECT_EQ(ConvertElementFile(source, folder), ConversionResult::Completed);
  return FileText(DestinationFilePath(folder));
}

// ---------------------------------------------------------------------------
// A source that is not a Skymap file.

struct NotSkymapCase {
  const char* label;
  std::string bytes;
  SourceLayout layout;
};

void PrintTo(const NotSkymapCase& c, std::ostream* out) { *out << c.label; }

class CliNotSkymap : public ::testing::TestWithParam<NotSkymapCase> {};

// A file of `bytes` in `scratch` as the source, and a folder whose
// velorin.bin holds `previous`.
struct RefusalSetup {
  RefusalSetup(const ScratchFolder& scratch, const std::string& bytes)
      : source(scratch.File("Soft01Cmt.txt")), folder(scratch.File("Bases")), recordFile(DestinationFilePath(folder)) {
    EXPECT_TRUE(WriteFileBytes(source, bytes));
    EXPECT_TRUE(MakeFolder(folder));
    EXPECT_TRUE(WriteFileBytes(recordFile, previous));
  }
  const std::string source;
  const std::string folder;
  const std::string recordFile;
  const std::string previous{"anciens enregistrements\0\x01", 25};
};

// The conversion refuses the source and says what it looks like; --check
// says so too; velorin.bin stays as it was.
void ExpectRefused(const ScratchFolder& scratch, const RefusalSetup& setup, SourceLayout layout) {
  const ProgramRun refused = RunConverter({setup.source, setup.folder}, scratch);
  EXPECT_EQ(refused.exitCode, kExitFailure);
  EXPECT_EQ(refused.standardOutput, "");
  EXPECT_EQ(refused.standardError,
            NotSkymapMessage(setup.source, layout) + "\nRien n'a été écrit : " + setup.recordFile +
                " est inchangé.\nPour le convertir quand même : velorin-convert --force SOURCE DOSSIER\n");
  EXPECT_TRUE(HoldsOnlyTheRecordFile(setup.folder, setup.previous)) << "no temporary file may remain";

  const ProgramRun checked = RunConverter({"--check", setup.source}, scratch);
  EXPECT_EQ(checked.exitCode, kExitFailure);
  EXPECT_EQ(SplitLines(checked.standardOutput).front(), NotSkymapMessage(setup.source, layout));
}

TEST_P(CliNotSkymap, IsRefusedAndConvertedOnlyWhenForced) {
  const NotSkymapCase& c = GetParam();
  const ScratchFolder scratch;
  const RefusalSetup setup(scratch, c.bytes);
  ExpectRefused(scratch, setup, c.layout);

  // --force converts it as the conversion always has.
  const ProgramRun forced = RunConverter({"--force", setup.source, setup.folder}, scratch);
  EXPECT_EQ(forced.exitCode, kExitSuccess) << forced.standardError;
  EXPECT_TRUE(FileText(setup.recordFile) == LibraryConversion(scratch, setup.source));
  EXPECT_EQ(FolderEntries(setup.folder), Names{"velorin.bin"});
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, CliNotSkymap,
    ::testing::Values(
        NotSkymapCase{"ServerErrorPage", Layout("http-404.html"), SourceLayout::Html},
        NotSkymapCase{"OneLineOrbits", Layout("one-line-orbits.txt"), SourceLayout::OneLineOrbits},
        NotSkymapCase{"TwoLineOrbits", Layout("two-line-orbits.txt"), SourceLayout::TwoLineOrbits},
        NotSkymapCase{"XEphem", Layout("xephem.txt"), SourceLayout::XEphem},
        NotSkymapCase{"EmptyFile", "", SourceLayout::Empty},
        NotSkymapCase{"Gzip", std::string("\x1F\x8B\x08\x00\x00\x00\x00\x00\x00\x03", 10) + "xyz",
                      SourceLayout::Binary},
        NotSkymapCase{"SkymapAmongOtherLines",
                      SplitLines(FileText(SamplePath()))[0] + "\nun\ndeux\ntrois\n",
                      SourceLayout::PartlySkymap},
        NotSkymapCase{"XEphemWithComments", Layout("xephem-comments.txt"), SourceLayout::XEphem},
        NotSkymapCase{"BlankLinesBetweenTheComets", WithBlankLineAfterEach(FileText(SamplePath())),
                      SourceLayout::SkymapWithBlankLines}),
    [](const ::testing::TestParamInfo<NotSkymapCase>& caseInfo) { return std::string(caseInfo.param.label); });

// What a download that went wrong leaves after 8,000 good lines: refused
// although nearly all its lines before were comets.
TEST(CliNotSkymap, AJunkTailAfterGoodLinesIsRefused) {
  const std::string goodLines = test::RepeatedLines(SplitLines(FileText(SamplePath())), 8000);
  for (const test::JunkTail& tail : test::JunkTails(Layout("http-404.html"))) {
    SCOPED_TRACE(tail.what);
    const ScratchFolder scratch;
    ExpectRefused(scratch, RefusalSetup(scratch, goodLines + tail.bytes), tail.layout);
  }
}

TEST(CliSkymap, EveryShapeOfARealFileIsConverted) {
  const std::string variety = Layout("skymap-variety.txt");
  std::string crlf;
  for (const std::string& line : SplitLines(FileText(SamplePath()))) crlf += line + "\r\n";
  const std::string shapes[] = {FileText(SamplePath()), variety, crlf + "\r\n", FileText(SamplePath()) + "\n",
                                variety.substr(0, variety.size() - 1), crlf.substr(0, crlf.size() - 2)};
  for (const std::string& bytes : shapes) {
    const ScratchFolder scratch;
    const std::string source = scratch.File("Soft01Cmt.txt");
    ASSERT_TRUE(WriteFileBytes(source, bytes));
    const ProgramRun run = RunConverter({source, scratch.Path()}, scratch);
    EXPECT_EQ(run.exitCode, kExitSuccess) << run.standardError << bytes;
    EXPECT_TRUE(FileText(DestinationFilePath(scratch.Path())) == LibraryConversion(scratch, source));
  }
}

// ---------------------------------------------------------------------------
// --check.

TEST(CliCheck, SaysTheVerdictTheCometsAndTheLinesThatDoNotFit) {
  const ScratchFolder scratch;
  const ProgramRun sample = RunConverter({"--check", SamplePath()}, scratch);
  EXPECT_EQ(sample.exitCode, kExitSuccess);
  EXPECT_EQ(sample.standardOutput,
            "Le fichier " + SamplePath() + " est au format Skymap.\n33 comètes, 33 lignes.\n");
  EXPECT_EQ(sample.standardError, "");

  // One heading, or one blank line, is tolerated; a heading is shown with
  // its number.
  std::vector<std::string> lines = SplitLines(FileText(SamplePath()));
  lines.insert(lines.begin() + 1, "Liste du 1er janvier\t");
  const std::string withHeading = scratch.File("avec-titre.txt");
  ASSERT_TRUE(WriteFileBytes(withHeading, Joined(lines)));
  const ProgramRun tolerated = RunConverter({"--check", withHeading}, scratch);
  EXPECT_EQ(tolerated.exitCode, kExitSuccess);
  EXPECT_EQ(tolerated.standardOutput,
            "Le fichier " + withHeading +
                " est au format Skymap.\n33 comètes, 34 lignes.\n"
                "1 ligne ne correspond pas au format Skymap :\n  ligne 2 : Liste du 1er janvier\\x09\n");
  const std::string withBlankLine = scratch.File("ligne-vide.txt");
  ASSERT_TRUE(WriteFileBytes(withBlankLine, FileText(SamplePath()) + "\n"));
  const ProgramRun blank = RunConverter({"--check", withBlankLine}, scratch);
  EXPECT_EQ(blank.exitCode, kExitSuccess);
  EXPECT_EQ(blank.standardOutput,
            "Le fichier " + withBlankLine + " est au format Skymap.\n33 comètes, 34 lignes dont 1 vide.\n");

  // Both are one too many for 33 comets; a control byte in the heading is
  // one too many in any file.
  lines.push_back("");
  const std::string withBoth = scratch.File("titre-et-ligne-vide.txt");
  ASSERT_TRUE(WriteFileBytes(withBoth, Joined(lines)));
  const ProgramRun both = RunConverter({"--check", withBoth}, scratch);
  EXPECT_EQ(both.exitCode, kExitFailure);
  EXPECT_EQ(SplitLines(both.standardOutput).at(1), "33 comètes, 35 lignes dont 1 vide.");
  lines.pop_back();
  lines[1] += "\x01";
  const std::string withControl = scratch.File("titre-controle.txt");
  ASSERT_TRUE(WriteFileBytes(withControl, Joined(lines)));
  const ProgramRun control = RunConverter({"--check", withControl}, scratch);
  EXPECT_EQ(control.exitCode, kExitFailure);
  EXPECT_EQ(control.standardOutput,
            NotSkymapMessage(withControl, SourceLayout::SkymapWithBinary) +
                "\n33 comètes, 34 lignes.\n"
                "1 ligne ne correspond pas au format Skymap :\n  ligne 2 : Liste du 1er janvier\\x09\\x01\n");

  const std::string page = scratch.File("page.html");
  ASSERT_TRUE(WriteFileBytes(page, Layout("http-404.html")));
  const ProgramRun html = RunConverter({"--check", page}, scratch);
  EXPECT_EQ(html.exitCode, kExitFailure);
  const std::vector<std::string> report = SplitLines(html.standardOutput);
  ASSERT_EQ(report.size(), 9u) << html.standardOutput;
  EXPECT_EQ(report[0], NotSkymapMessage(page, SourceLayout::Html));
  EXPECT_EQ(report[1], "0 comète, 9 lignes.");
  EXPECT_EQ(report[2], "9 lignes ne correspondent pas au format Skymap :");
  EXPECT_EQ(report[3], "  ligne 1 : <!DOCTYPE HTML PUBLIC \"-//IETF//DTD HTML 2.0//EN\">");
  EXPECT_EQ(report[7],
            "  ligne 5 : <h1>Not Found</h1>");
  EXPECT_EQ(report[8], "  ... et 4 autres.");
}

TEST(CliCheck, UnreadableSourceFails) {
  const ScratchFolder scratch;
  const std::string absent = scratch.File("absent.txt");
  const ProgramRun run = RunConverter({"--check", absent}, scratch);
  EXPECT_EQ(run.exitCode, kExitFailure);
  EXPECT_EQ(run.standardOutput, "");
  EXPECT_EQ(run.standardError, "Erreur de l'ouverture du fichier " + absent + "\n");
}

// ---------------------------------------------------------------------------
// What a conversion changed.

// The sample with its first comet gone, the fourth one's q changed, the
// tenth one twice (the copy is new), and a new comet at the end.
std::string UpdatedSample() {
  std::vector<std::string> lines = SplitLines(FileText(SamplePath()));
  const std::string tenth = lines[9];
  lines[3].replace(64, 8, "2.587014");
  lines.erase(lines.begin());
  lines.insert(lines.begin() + 9, tenth);
  lines.push_back("C/2025 A1 Essai" + std::string(32, ' ') + lines[0].substr(47));
  return Joined(lines);
}

TEST(CliComparison, ReplacingAFileSaysWhatChanged) {
  const ScratchFolder scratch;
  const std::string folder = scratch.Path();
  ASSERT_EQ(RunConverter({SamplePath(), folder}, scratch).exitCode, kExitSuccess);
  const std::string source = scratch.File("mise-a-jour.txt");
  ASSERT_TRUE(WriteFileBytes(source, UpdatedSample()));

  const ProgramRun run = RunConverter({source, folder}, scratch);
  ASSERT_EQ(run.exitCode, kExitSuccess) << run.standardError;
  EXPECT_EQ(run.standardOutput, "34 enregistrements écrits dans " + DestinationFilePath(folder) +
                                    "\nPar rapport au fichier précédent : 2 nouvelles comètes, "
                                    "1 supprimée, 1 modifiée, 31 inchangées.\n");
  EXPECT_EQ(run.standardError, "");

  // The first conversion had no file to compare with.
  const ScratchFolder fresh;
  const ProgramRun first = RunConverter({SamplePath(), fresh.Path()}, fresh);
  EXPECT_EQ(first.standardOutput, "33 enregistrements écrits dans " + DestinationFilePath(fresh.Path()) + "\n");
}

TEST(CliComparison, AFileThatIsNoRecordFileIsReplacedWithoutComparison) {
  const ScratchFolder scratch;
  const std::string recordFile = DestinationFilePath(scratch.Path());
  ASSERT_TRUE(WriteFileBytes(recordFile, std::string(130, 'x')));
  const ProgramRun run = RunConverter({SamplePath(), scratch.Path()}, scratch);
  EXPECT_EQ(run.exitCode, kExitSuccess);
  EXPECT_EQ(run.standardOutput, "33 enregistrements écrits dans " + recordFile + "\n");
  EXPECT_EQ(run.standardError, "Pas de comparaison avec le fichier précédent : Le fichier " + recordFile +
                                   " n'est pas un fichier velorin.bin : sa taille (130 octets) n'est "
                                   "pas un multiple de 129 octets.\n");
  EXPECT_EQ(FileText(recordFile).size(), 33 * kCometRecordSize);
}

// What stands at DEST/velorin.bin when a conversion replaces it. Only a
// regular file there is compared with: the open of a named pipe (anyone can
// make one in a shared folder) would wait for a writer for ever, and a link
// would lead the comparison to a file elsewhere. The new file takes the
// place of the pipe or the link itself, a link's target untouched; a folder
// of that name is not replaced, and its files stay.
struct StandingCase {
  const char* label;
  std::function<bool(const std::string& folder, const std::string& recordFile)> make;
  const char* notCompared;  // the end of the message; null: the replacement is refused
  Names entries;            // what the folder holds afterwards
};

// Two records: what a comparison that followed a link would pair with.
const std::string kElsewhere(2 * kCometRecordSize, 'x');

const StandingCase kStandingCases[] = {
    {"folder",
     [](const std::string&, const std::string& file) {
       return MakeFolder(file) && WriteFileBytes(JoinPath(file, "garde.txt"), "garde");
     },
     nullptr, {"velorin.bin"}},
#ifndef _WIN32
    {"named pipe", [](const std::string&, const std::string& file) { return mkfifo(file.c_str(), 0600) == 0; },
     "un tube nommé", {"velorin.bin"}},
    {"link to a record file",
     [](const std::string& folder, const std::string& file) {
       return WriteFileBytes(JoinPath(folder, "ailleurs.bin"), kElsewhere) &&
              symlink("ailleurs.bin", file.c_str()) == 0;
     },
     "un lien symbolique", {"ailleurs.bin", "velorin.bin"}},
    {"link to nothing",
     [](const std::string&, const std::string& file) { return symlink("absent.bin", file.c_str()) == 0; },
     "un lien symbolique", {"velorin.bin"}},
#endif
};

TEST(CliComparison, OnlyARegularFileAtTheRecordFileIsComparedWith) {
  for (const StandingCase& c : kStandingCases) {
    SCOPED_TRACE(c.label);
    const ScratchFolder scratch;
    const std::string folder = scratch.File("Bases");
    ASSERT_TRUE(MakeFolder(folder));
    const std::string recordFile = DestinationFilePath(folder);
    ASSERT_TRUE(c.make(folder, recordFile));
    // A deadline of its own, well beyond a run of the sample (under an
    // emulator too), far below the default.
    const ProgramRun run =
        RunProgram(ConverterPath(), {SamplePath(), folder}, scratch.Path(), std::chrono::seconds(20));
    ASSERT_FALSE(run.timedOut) << "the run waited on what stands at velorin.bin";
    EXPECT_EQ(FolderEntries(folder), c.entries);
    if (c.notCompared == nullptr) {
      EXPECT_EQ(run.exitCode, kExitFailure);
      EXPECT_EQ(run.standardOutput, "");
      EXPECT_EQ(run.standardError, "Erreur d'écriture du fichier " + AsRedirected(recordFile) + " : " +
                                       AsRedirected(SystemErrorText(kReplacingAFolder)) + "\n");
      EXPECT_EQ(ReadFileBytes(JoinPath(recordFile, "garde.txt")), "garde");
      continue;
    }
    EXPECT_EQ(run.exitCode, kExitSuccess) << run.standardError;
    EXPECT_EQ(run.standardOutput, "33 enregistrements écrits dans " + recordFile + "\n");
    EXPECT_EQ(run.standardError, "Pas de comparaison avec le fichier précédent : Le fichier " + recordFile +
                                     " n'est pas un fichier ordinaire : c'est " + c.notCompared + ".\n");
    EXPECT_EQ(FileText(recordFile).size(), 33 * kCometRecordSize);
    if (std::find(c.entries.begin(), c.entries.end(), "ailleurs.bin") != c.entries.end()) {
      EXPECT_EQ(ReadFileBytes(JoinPath(folder, "ailleurs.bin")), kElsewhere) << "the link's target was written";
    }
  }
}

// Another program shortens the previous velorin.bin while the conversion
// compares the new records with it: no summary is made of what is left, the
// run says why there is none, and the conversion itself completes.
TEST(CliComparison, APreviousFileShortenedMidwayIsNotComparedWith) {
  const ScratchFolder scratch;
  const std::string folder = scratch.File("Bases");
  ASSERT_TRUE(MakeFolder(folder));
  const std::string recordFile = DestinationFilePath(folder);
  // More records than the comparison reads at a time, so that it reads the
  // previous file again once it has changed.
  std::string lines;
  for (int copy = 0; copy < 400; ++copy) lines += FileText(SamplePath());
  const std::string source = scratch.File("Soft01Cmt.txt");
  ASSERT_TRUE(WriteFileBytes(source, lines));
  ASSERT_EQ(RunConverter({source, folder}, scratch).exitCode, kExitSuccess);
  const std::string previous = FileText(recordFile);
  ASSERT_EQ(previous.size(), 400 * 33 * kCometRecordSize);

  // The same lines through a pipe: the previous file is open and measured
  // once the run reads its source, and its records past the first block
  // are read only once the lines come.
  SourcePipe pipe(scratch.Path());
  ASSERT_FALSE(pipe.Path().empty());
  ChildProcess child;
  ASSERT_TRUE(child.Start(ConverterPath(), {pipe.Path(), folder}, scratch.Path()));
  ASSERT_TRUE(pipe.WaitForReader()) << "the converter never opened its source";
  ASSERT_TRUE(WriteFileBytes(recordFile, previous.substr(0, 10 * kCometRecordSize)));
  ASSERT_TRUE(pipe.Write(lines));
  pipe.Close();
  ASSERT_TRUE(child.Wait());

  EXPECT_EQ(child.exitCode, kExitSuccess) << child.standardError;
  EXPECT_EQ(child.standardOutput, "13200 enregistrements écrits dans " + recordFile + "\n");
  EXPECT_EQ(child.standardError,
            "Pas de comparaison avec le fichier précédent : Erreur de lecture du fichier " + recordFile + "\n");
  EXPECT_EQ(FileText(recordFile), previous) << "the new records are those of the lines";
}

// ---------------------------------------------------------------------------
// --diff.

std::string RecordOf(const std::string& line) {
  const CometRecordBytes bytes = EncodeCometRecord(BuildCometRecord(line));
  return std::string(bytes.begin(), bytes.end());
}

TEST(CliDiff, OneLinePerDifferenceAndTheExitCodeOfDiff) {
  const std::vector<std::string> lines = SplitLines(FileText(SamplePath()));
  // Two comets of one name: the second of each file are paired, and only
  // that one changed. Another comet's perihelion moves by a millisecond,
  // which only the Julian Days show.
  std::string twinA = lines[0];
  std::string twinB = lines[0];
  twinB.replace(121, 5, "  5.0");
  std::string twinBChanged = twinB;
  twinBChanged.replace(79, 8, "0.934879");
  std::string moved = lines[2];
  const std::string old = RecordOf(lines[1]) + RecordOf(twinA) + RecordOf(twinB) + RecordOf(moved) +
                          RecordOf(lines[3]);
  CometRecord shifted = BuildCometRecord(moved);
  shifted.perihelionJd += 1e-8;
  const CometRecordBytes shiftedBytes = EncodeCometRecord(shifted);
  const std::string updated = RecordOf(twinA) + RecordOf(twinBChanged) + RecordOf(lines[1]) +
                              std::string(shiftedBytes.begin(), shiftedBytes.end()) + RecordOf(lines[4]);

  const ScratchFolder scratch;
  const std::string oldPath = scratch.File("ancien.bin");
  const std::string newPath = scratch.File("nouveau.bin");
  ASSERT_TRUE(WriteFileBytes(oldPath, old));
  ASSERT_TRUE(WriteFileBytes(newPath, updated));

  const ProgramRun same = RunConverter({"--diff", oldPath, oldPath}, scratch);
  EXPECT_EQ(same.exitCode, kExitSuccess);
  EXPECT_EQ(same.standardOutput, "");

  const ProgramRun run = RunConverter({"--diff", oldPath, newPath}, scratch);
  EXPECT_EQ(run.exitCode, kExitFailure) << run.standardError;
  EXPECT_EQ(run.standardError, "");
  const Names expected = {
      // q / (1 - e) for both values of e
      "modifiée : « C/1942 EA Vaisala » (n° 2 -> 1) : q ou a 19.617686803230857 -> "
      "19.61798805300902 ; e 0.934878 -> 0.934879",
      "modifiée : « C/1995 O1 Hale-Bopp » (n° 3 -> 3) : périhélie 1997-03-29 00:40:53.8 (JJ 2450536.5284) "
      "-> 1997-03-29 00:40:53.8 (JJ 2450536.52840001)",
      "nouvelle : « C/1997 BA6 Spacewatch » (n° 4)",
      "supprimée : « P/1996 R2 Lagerkvist » (n° 4)",
  };
  EXPECT_EQ(SplitLines(run.standardOutput), expected);
}

// ---------------------------------------------------------------------------
// The new forms on the command line.

TEST(CliUpdateUsage, MalformedFormsAreUsageErrors) {
  const std::vector<std::string> forms[] = {
      {"--check"},          {"--check", "a", "b"}, {"--diff", "a"}, {"--diff", "a", "b", "c"},
      {"--dump", "--csv"},  {"--dump", "--csv", "a", "b"},           {"--force"},
      {"--force", "a"},     {"--force", "--", "a"}, {"--force", "-x", "a"},
  };
  const ScratchFolder scratch;
  for (const std::vector<std::string>& form : forms) {
    const ProgramRun run = RunConverter(form, scratch);
    EXPECT_EQ(run.exitCode, kExitTrouble) << form.front() << " " << form.size();
    EXPECT_EQ(run.standardOutput, "");
    EXPECT_TRUE(Contains(run.standardError, "velorin-convert --help")) << run.standardError;
  }
  EXPECT_TRUE(Contains(RunConverter({"--diff", "a"}, scratch).standardError, "--diff attend deux arguments"));
  const std::string help = RunConverter({"--help"}, scratch).standardOutput;
  for (const char* expected : {"[--force] SOURCE DOSSIER", "--check SOURCE", "--dump --csv FICHIER",
                               "--diff ANCIEN NOUVEAU", "inf et -inf", "s'écrit nan"}) {
    EXPECT_TRUE(Contains(help, expected)) << expected;
  }
}

}  // namespace
}  // namespace velorin::testing
