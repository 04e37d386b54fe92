// velorin-convert with paths in letters that no one code page holds: each
// converts into exactly the folder it names, and nothing is written
// anywhere else (no look-alike folder such as "Lodz" for "Łódź", no "?").
// On Windows the arguments arrive in UTF-16 and the messages that name a
// path go into a file in Windows-1252; natively the paths are UTF-8 bytes.
// In the Windows build these also run in a Russian and a Japanese session.
// Then a drive alone as the destination, and the folders under Program
// Files.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "conversion_run.h"
#include "messages.h"
#include "protected_folders.h"
#include "run_program.h"
#include "test_files.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace velorin::testing {
namespace {

using test::FolderEntries;
using test::JoinPath;
using test::MakeFolder;
using test::ProjectDataFile;
using test::ReadFileBytes;
using test::ScratchFolder;
using test::TestDataFile;
using test::WriteFileBytes;
using Names = std::vector<std::string>;

std::string SampleBytes() { return ReadFileBytes(ProjectDataFile("Soft01Cmt-sample.txt")).value_or(""); }
std::string GoldenBytes() { return ReadFileBytes(TestDataFile("Soft01Cmt-sample.velorin.bin")).value_or(""); }

struct PathCase {
  const char* label;
  const char* name;  // UTF-8
};

void PrintTo(const PathCase& c, std::ostream* out) { *out << c.label; }

std::string PathLabel(const ::testing::TestParamInfo<PathCase>& caseInfo) { return caseInfo.param.label; }

class CliPaths : public ::testing::TestWithParam<PathCase> {};

TEST_P(CliPaths, ConvertsIntoExactlyThatFolderAndNowhereElse) {
  const ScratchFolder scratch;
  // The tree the runs may touch; the scratch folder also holds what the
  // test captures of each run's output.
  const std::string tree = scratch.File("arbre");
  ASSERT_TRUE(MakeFolder(tree));
  const std::string name = GetParam().name;
  const std::string destination = JoinPath(tree, name);
  const std::string sourceFolder = JoinPath(tree, name + " source");
  const std::string source = JoinPath(sourceFolder, name + ".txt");
  ASSERT_TRUE(MakeFolder(destination));
  ASSERT_TRUE(MakeFolder(sourceFolder));
  ASSERT_TRUE(WriteFileBytes(source, SampleBytes()));

  // The source as the name list and the check read it.
  const ProgramRun names = RunConverter({"--names", source}, scratch);
  EXPECT_EQ(names.exitCode, 0) << names.standardError;
  EXPECT_EQ(SplitLines(names.standardOutput).size(), 33u);
  const ProgramRun check = RunConverter({"--check", source}, scratch);
  EXPECT_EQ(check.exitCode, 0) << check.standardError;
  EXPECT_EQ(SplitLines(check.standardOutput).front(),
            "Le fichier " + AsRedirected(source) + " est au format Skymap.");

  const ProgramRun run = RunConverter({source, destination}, scratch);
  ASSERT_EQ(run.exitCode, 0) << run.standardError;
  EXPECT_EQ(run.standardOutput,
            "33 enregistrements écrits dans " + AsRedirected(DestinationFilePath(destination)) + "\n");
  EXPECT_EQ(run.standardError, "");
  EXPECT_TRUE(ReadFileBytes(DestinationFilePath(destination)) == GoldenBytes());

  // Over the velorin.bin now there: compared with it, and read back.
  const ProgramRun again = RunConverter({source, destination}, scratch);
  EXPECT_EQ(again.exitCode, 0) << again.standardError;
  EXPECT_EQ(again.standardError, "");
  EXPECT_EQ(SplitLines(again.standardOutput).size(), 2u) << again.standardOutput;
  const std::string recordFile = DestinationFilePath(destination);
  const ProgramRun same = RunConverter({"--diff", recordFile, recordFile}, scratch);
  EXPECT_EQ(same.exitCode, 0) << same.standardError;
  EXPECT_EQ(same.standardOutput, "");
  const ProgramRun dump = RunConverter({"--dump", recordFile}, scratch);
  EXPECT_EQ(dump.exitCode, 0) << dump.standardError;
  EXPECT_GT(SplitLines(dump.standardOutput).size(), 33u);

  // Exactly these, and nothing beside them.
  Names expected{name, name + " source"};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(FolderEntries(tree), expected);
  EXPECT_EQ(FolderEntries(destination), Names{"velorin.bin"});
  EXPECT_EQ(FolderEntries(sourceFolder), Names{name + ".txt"});

  // A message names the path so too.
  const std::string missing = JoinPath(sourceFolder, name + " absent.txt");
  const ProgramRun failed = RunConverter({missing, destination}, scratch);
  EXPECT_EQ(failed.exitCode, 1);
  EXPECT_EQ(failed.standardError, "Erreur de l'ouverture du fichier " + AsRedirected(missing) + "\n");
  EXPECT_EQ(FolderEntries(tree), expected);
}

INSTANTIATE_TEST_SUITE_P(Names, CliPaths,
                         ::testing::Values(PathCase{"Ascii", "Bases"}, PathCase{"EAcute", u8"Com\u00E8tes \u00E9t\u00E9"},
                                           PathCase{"LStroke", u8"\u0141\u00F3d\u017A"},
                                           PathCase{"Cyrillic", u8"\u0414\u043E\u043C"},
                                           PathCase{"Japanese", u8"\u65E5\u672C\u8868"}),
                         PathLabel);

#ifdef _WIN32

// A drive alone is that drive's current folder, as everywhere in Windows,
// not its root, where a separator appended would put velorin.bin.
TEST(CliDestination, ADriveAloneIsThatDrivesCurrentFolder) {
  const ScratchFolder scratch;
  const std::string folder = scratch.File("courant");
  ASSERT_TRUE(MakeFolder(folder));
  const std::string drive = folder.substr(0, 2);
  ASSERT_EQ(drive[1], ':');
  const std::string atTheRoot = drive + "\\velorin.bin";
  ASSERT_FALSE(ReadFileBytes(atTheRoot)) << atTheRoot << " is there before the test";
  wchar_t saved[MAX_PATH] = {};
  ASSERT_GT(GetCurrentDirectoryW(MAX_PATH, saved), 0u);
  // The converter starts in this folder, which is then its drive's current
  // folder too.
  ASSERT_TRUE(SetCurrentDirectoryW(std::wstring(folder.begin(), folder.end()).c_str()));
  const ProgramRun run = RunConverter({ProjectDataFile("Soft01Cmt-sample.txt"), drive}, scratch);
  SetCurrentDirectoryW(saved);
  ASSERT_EQ(run.exitCode, 0) << run.standardError;
  EXPECT_EQ(run.standardOutput, "33 enregistrements écrits dans " + folder + "\\velorin.bin\n");
  EXPECT_TRUE(ReadFileBytes(JoinPath(folder, "velorin.bin")) == GoldenBytes());
  EXPECT_FALSE(ReadFileBytes(atTheRoot)) << "velorin.bin went to the root of " << drive;
}

// A folder made under the system's Program Files folder (in the Wine
// prefix), removed with what it holds when the object goes.
class UnderProgramFiles {
 public:
  explicit UnderProgramFiles(const std::string& name) {
    const ProtectedFolders folders = SystemProtectedFolders();
    if (folders.programFiles.empty()) return;
    m_programFiles = folders.programFiles.back();
    m_path = JoinPath(m_programFiles, name + "-" + std::to_string(GetCurrentProcessId()));
    if (!MakeFolder(m_path)) m_path.clear();
  }
  ~UnderProgramFiles() {
    if (m_locked) test::ChangeLinuxAttributes(m_path, "-i");
    std::error_code ignored;
    if (!m_path.empty()) std::filesystem::remove_all(std::filesystem::u8path(m_path), ignored);
  }
  UnderProgramFiles(const UnderProgramFiles&) = delete;
  UnderProgramFiles& operator=(const UnderProgramFiles&) = delete;

  const std::string& Path() const { return m_path; }
  const std::string& ProgramFiles() const { return m_programFiles; }
  // As for a standard user: the folder refuses new files.
  bool Lock() { return m_locked = test::ChangeLinuxAttributes(m_path, "+i"); }

 private:
  std::string m_programFiles;
  std::string m_path;
  bool m_locked = false;
};

TEST(CliProgramFiles, AccessDeniedUnderProgramFilesSaysWhatIsHappeningAndWhatToDo) {
  const ScratchFolder scratch;
  UnderProgramFiles folder("velorin-test-refuse");
  ASSERT_FALSE(folder.Path().empty());
  if (!folder.Lock()) GTEST_SKIP() << "no chattr here to make the folder refuse (Wine as root only)";
  const ProgramRun run = RunConverter({ProjectDataFile("Soft01Cmt-sample.txt"), folder.Path()}, scratch);
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.standardOutput, "");
  EXPECT_NE(run.standardError.find("Impossible de créer le fichier " + DestinationFilePath(folder.Path()) + " : "),
            std::string::npos)
      << run.standardError;
  EXPECT_NE(run.standardError.find("\nCe dossier se trouve sous " + folder.ProgramFiles() +
                                   ", où Windows ne laisse écrire que les administrateurs."),
            std::string::npos)
      << run.standardError;
}

TEST(CliProgramFiles, AVirtualStoreCopyIsNamedAfterTheConversion) {
  const ScratchFolder scratch;
  UnderProgramFiles folder("velorin-test-virtualstore");
  ASSERT_FALSE(folder.Path().empty());
  const std::string record = DestinationFilePath(folder.Path());
  // The copy Windows would have made for a program it virtualises.
  const std::string copy = VirtualStoreCopyOf(record, SystemProtectedFolders());
  ASSERT_FALSE(copy.empty());
  const std::string copyFolder = copy.substr(0, copy.rfind('\\'));
  ASSERT_TRUE(std::filesystem::create_directories(std::filesystem::u8path(copyFolder)));
  ASSERT_TRUE(WriteFileBytes(copy, "ancien velorin.bin"));
  const ProgramRun run = RunConverter({ProjectDataFile("Soft01Cmt-sample.txt"), folder.Path()}, scratch);
  std::error_code ignored;
  std::filesystem::remove_all(std::filesystem::u8path(copyFolder), ignored);
  EXPECT_EQ(run.exitCode, 0) << run.standardError;
  EXPECT_EQ(run.standardOutput, "33 enregistrements écrits dans " + record + "\n");
  EXPECT_EQ(run.standardError, VirtualStoreNote(record, copy) + "\n");
  EXPECT_TRUE(ReadFileBytes(record) == GoldenBytes());
}

#endif

}  // namespace
}  // namespace velorin::testing
