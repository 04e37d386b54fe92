// The conversion's file-system steps: their order, a failure at each of
// them, a stop request, the new file while it is written (its name, the
// clean-up of files that killed runs left), long paths, and the system's
// reasons in French. The steps run on the real system; a recording layer
// between the conversion and the system notes each step and can make one
// fail.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "conversion_run.h"
#include "file_steps.h"
#include "messages.h"
#include "recording_files.h"
#include "sample_lines.h"
#include "system_error.h"
#include "system_file_steps.h"
#include "test_files.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <unistd.h>
#endif

namespace velorin {
namespace {

using test::Describe;
using test::FolderEntries;
using test::HoldsOnlyTheRecordFile;
using test::JoinPath;
using test::kRecordsPerBlock;
using test::RecordingFiles;
using test::SampleLines;
using test::SampleRecords;
using test::Step;
using test::StepName;
using test::MakeFolder;
using test::ReadFileBytes;
using test::ScratchFolder;
using test::WriteFileBytes;
using Names = std::vector<std::string>;

#ifdef _WIN32
constexpr SystemErrorCode kDiskFull = ERROR_DISK_FULL;
constexpr SystemErrorCode kPathTooLong = ERROR_FILENAME_EXCED_RANGE;
#else
constexpr SystemErrorCode kDiskFull = ENOSPC;
constexpr SystemErrorCode kPathTooLong = ENAMETOOLONG;
#endif

const std::string kPrevious = "previous velorin.bin";

class FileStepsTest : public ::testing::Test {
 protected:
  std::string Source(std::size_t lines) {
    const std::string path = m_scratch.File("source.txt");
    EXPECT_TRUE(WriteFileBytes(path, SampleLines(lines)));
    return path;
  }

  std::string FolderWithPrevious(const std::string& name = "base") {
    return test::FolderWithRecordFile(m_scratch, name, kPrevious);
  }

  ConversionResult Run(RecordingFiles& files, const std::string& source, const std::string& folder,
                       const std::atomic<bool>* stop = nullptr) {
    return ConvertElementFileWith(files, source, folder, m_report, stop);
  }

  ScratchFolder m_scratch;
  ConversionReport m_report;
};

// Three blocks and a part: every write before the flush, the flush before
// the replacement, the source closed before the replacement, the folder
// flushed after it, and the new file closed last.
TEST_F(FileStepsTest, OrderOfACompleteRun) {
  const std::size_t lines = 3 * kRecordsPerBlock + 100;
  const std::string folder = FolderWithPrevious();
  RecordingFiles files;
  ASSERT_EQ(Run(files, Source(lines), folder), ConversionResult::Completed) << Describe(files.steps);
  const std::string sequence = Describe(files.steps);
  EXPECT_EQ(files.CountOf(Step::Write), 4u) << sequence;
  EXPECT_EQ(files.First(Step::OpenSource), 0u) << sequence;
  EXPECT_EQ(files.First(Step::CreateNew), 1u) << sequence;
  EXPECT_LT(files.Last(Step::Write), files.First(Step::FlushToDisk)) << sequence;
  EXPECT_LT(files.First(Step::FlushToDisk), files.First(Step::PutInPlace)) << sequence;
  EXPECT_LT(files.First(Step::CloseSource), files.First(Step::PutInPlace)) << sequence;
  EXPECT_LT(files.First(Step::PutInPlace), files.First(Step::FlushFolder)) << sequence;
  EXPECT_EQ(files.CountOf(Step::Close), 1u) << sequence;
  EXPECT_EQ(files.Last(Step::Close), files.steps.size() - 1) << sequence;
  EXPECT_EQ(m_report.recordsWritten, lines);
  EXPECT_TRUE(m_report.previousFileExisted);
  EXPECT_TRUE(HoldsOnlyTheRecordFile(folder, SampleRecords(lines)));
}

// A step that fails ends the run: nothing but the closing of the new file
// follows it, the reason is reported, and the new file is gone.
TEST_F(FileStepsTest, AFailedStepEndsTheRunAndLeavesThePreviousFile) {
  struct Case {
    Step step;
    int call;
    ConversionResult result;
    std::uint64_t recordsWritten;
    bool replaced;
  };
  const std::size_t lines = 10 * kRecordsPerBlock;
  const Case cases[] = {
      {Step::CreateNew, 1, ConversionResult::DestinationCreateFailed, 0, false},
      {Step::Write, 3, ConversionResult::DestinationWriteFailed, 2 * kRecordsPerBlock, false},
      {Step::FlushToDisk, 1, ConversionResult::DestinationWriteFailed, lines, false},
      {Step::PutInPlace, 1, ConversionResult::DestinationWriteFailed, lines, false},
      {Step::FlushFolder, 1, ConversionResult::FolderFlushFailed, lines, true},
  };
  const std::string source = Source(lines);
  for (const Case& c : cases) {
    const std::string folder = FolderWithPrevious(std::string("base-") + StepName(c.step));
    RecordingFiles files;
    files.failure = kDiskFull;
    files.failing = c.step;
    files.failingCall = c.call;
    EXPECT_EQ(Run(files, source, folder), c.result) << StepName(c.step);
    const std::string sequence = Describe(files.steps);
    EXPECT_EQ(files.Last(c.step) + 2, files.steps.size()) << "steps after the failure: " << sequence;
    EXPECT_EQ(files.steps.back(), Step::Close) << sequence;
    EXPECT_EQ(files.CountOf(c.step), static_cast<std::size_t>(c.call)) << sequence;
    EXPECT_EQ(m_report.error, kDiskFull) << StepName(c.step);
    EXPECT_EQ(m_report.recordsWritten, c.recordsWritten) << StepName(c.step);
    EXPECT_TRUE(m_report.previousFileExisted) << StepName(c.step);
    EXPECT_TRUE(HoldsOnlyTheRecordFile(folder, c.replaced ? SampleRecords(lines) : kPrevious)) << StepName(c.step);
  }
}

// A stop request ends the run as Interrupted up to the replacement, and no
// later: once velorin.bin is being replaced the run completes.
TEST_F(FileStepsTest, AStopRequestEndsTheRunUpToTheReplacement) {
  struct Case {
    Step requestedBefore;
    int call;
    ConversionResult result;
  };
  const Case cases[] = {
      {Step::Write, 2, ConversionResult::Interrupted},
      {Step::FlushToDisk, 1, ConversionResult::Interrupted},
      {Step::PutInPlace, 1, ConversionResult::Completed},
  };
  const std::size_t lines = 3 * kRecordsPerBlock;
  const std::string source = Source(lines);
  for (const Case& c : cases) {
    const std::string folder = FolderWithPrevious(std::string("base-") + StepName(c.requestedBefore));
    std::atomic<bool> stop{false};
    RecordingFiles files;
    int calls = 0;
    files.before = [&](Step step) {
      if (step == c.requestedBefore && ++calls == c.call) stop = true;
    };
    EXPECT_EQ(Run(files, source, folder, &stop), c.result) << StepName(c.requestedBefore);
    const bool interrupted = c.result == ConversionResult::Interrupted;
    EXPECT_EQ(files.CountOf(Step::PutInPlace), interrupted ? 0u : 1u) << Describe(files.steps);
    EXPECT_TRUE(HoldsOnlyTheRecordFile(folder, interrupted ? kPrevious : SampleRecords(lines)));
  }
  // Requested before the run: nothing is written.
  const std::string folder = FolderWithPrevious("base-before");
  std::atomic<bool> stop{true};
  RecordingFiles files;
  EXPECT_EQ(Run(files, source, folder, &stop), ConversionResult::Interrupted);
  EXPECT_EQ(files.CountOf(Step::Write), 0u);
  EXPECT_TRUE(HoldsOnlyTheRecordFile(folder, kPrevious));
}

#ifndef _WIN32
// A source whose reading fails after `good` bytes, as a disk with a bad
// sector or a network share that goes away.
struct FailingSource {
  std::string bytes;
  std::size_t position = 0;
};

ssize_t ReadThenFail(void* cookie, char* buffer, size_t size) {
  FailingSource& source = *static_cast<FailingSource*>(cookie);
  if (source.position == source.bytes.size()) {
    errno = EIO;
    return -1;
  }
  const std::size_t count = std::min(size, source.bytes.size() - source.position);
  std::memcpy(buffer, source.bytes.data() + source.position, count);
  source.position += count;
  return static_cast<ssize_t>(count);
}

TEST_F(FileStepsTest, AReadErrorPartWayThroughTheSource) {
  const std::string folder = FolderWithPrevious();
  FailingSource failing{SampleLines(5 * kRecordsPerBlock + 10)};
  RecordingFiles files;
  files.openSource = [&](const std::string&) {
    return FileHandle(fopencookie(&failing, "rb", cookie_io_functions_t{ReadThenFail, nullptr, nullptr, nullptr}));
  };
  const std::string source = "/media/usb/Soft01Cmt.txt";
  EXPECT_EQ(Run(files, source, folder), ConversionResult::SourceReadFailed);
  EXPECT_EQ(failing.position, failing.bytes.size()) << "the whole source was read up to the error";
  EXPECT_EQ(files.CountOf(Step::Write), 5u) << "the records before the error were written";
  EXPECT_EQ(files.CountOf(Step::PutInPlace), 0u);
  EXPECT_EQ(ConversionMessage(ConversionResult::SourceReadFailed, source, folder, m_report),
            "Erreur de lecture du fichier " + source +
                " : erreur d'entrée-sortie sur le support\nLe fichier velorin.bin précédent est inchangé.");
  EXPECT_TRUE(HoldsOnlyTheRecordFile(folder, kPrevious));
}
#endif

// ---------------------------------------------------------------------------
// The new file while it is written.

struct NewFileCase {
  const char* label;
  SystemFileSteps::NewFile newFile;
  bool named;  // whether a name shows in the folder while the run writes
};

const NewFileCase kNewFileCases[] = {
#ifdef _WIN32
    {"Windows", SystemFileSteps::NewFile::UnnamedWherePossible, true},
#else
    {"Unnamed", SystemFileSteps::NewFile::UnnamedWherePossible, false},
    {"Named", SystemFileSteps::NewFile::Named, true},
#endif
};

// Until it is complete the new file has no name, or one no longer than
// "velorin.bin": its path fits wherever velorin.bin's fits.
TEST_F(FileStepsTest, TheNewFileIsUnnamedOrNamedNoLongerThanVelorinBin) {
  for (const NewFileCase& c : kNewFileCases) {
    const std::string folder = FolderWithPrevious(std::string("base-") + c.label);
    RecordingFiles files(c.newFile);
    Names seen;
    files.before = [&](Step step) {
      if (step == Step::Write && seen.empty()) seen = FolderEntries(folder);
    };
    ASSERT_EQ(Run(files, Source(2 * kRecordsPerBlock), folder), ConversionResult::Completed) << c.label;
    seen.erase(std::remove(seen.begin(), seen.end(), kRecordFileName), seen.end());
    ASSERT_EQ(seen.size(), c.named ? 1u : 0u) << c.label;
    if (c.named) {
      EXPECT_TRUE(IsNewRecordFileName(seen[0])) << seen[0];
      EXPECT_EQ(seen[0].size(), std::strlen(kRecordFileName)) << seen[0];
    }
    EXPECT_EQ(FolderEntries(folder), Names{kRecordFileName}) << c.label;
  }
}

// A file that a test holds as a run that is still writing holds its own.
class HeldLikeARunningConversion {
 public:
  explicit HeldLikeARunningConversion(const std::string& path) {
    EXPECT_TRUE(WriteFileBytes(path, "records so far"));
#ifdef _WIN32
    m_file = CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    EXPECT_NE(m_file, INVALID_HANDLE_VALUE);
#else
    m_file = open(path.c_str(), O_WRONLY | O_CLOEXEC);
    EXPECT_GE(m_file, 0);
    EXPECT_EQ(flock(m_file, LOCK_EX | LOCK_NB), 0);
#endif
  }
  ~HeldLikeARunningConversion() { Release(); }
  void Release() {
#ifdef _WIN32
    if (m_file != INVALID_HANDLE_VALUE) CloseHandle(m_file);
    m_file = INVALID_HANDLE_VALUE;
#else
    if (m_file >= 0) close(m_file);
    m_file = -1;
#endif
  }
  HeldLikeARunningConversion(const HeldLikeARunningConversion&) = delete;
  HeldLikeARunningConversion& operator=(const HeldLikeARunningConversion&) = delete;

 private:
#ifdef _WIN32
  HANDLE m_file;
#else
  int m_file;
#endif
};

// Files of killed runs go; the file of a run still writing, and everything
// that is not named like a new record file, stays.
TEST_F(FileStepsTest, TheNextRunRemovesTheFilesOfKilledRunsOnly) {
  const std::string folder = FolderWithPrevious();
  for (const char* name : {"velo0ab.tmp", "veloz9z.tmp"}) {
    ASSERT_TRUE(WriteFileBytes(JoinPath(folder, name), "left by a killed run"));
  }
  const Names kept = {"VELO2EF.TMP",     "velo0a.tmp",  "velo0abc.tmp", "velo0ab.txt",
                      "velo0ab.tmp.bak", "velo-ab.tmp", "velorin.bak",  "xvelo0ab.tmp"};
  for (const std::string& name : kept) ASSERT_TRUE(WriteFileBytes(JoinPath(folder, name), "user's"));
  ASSERT_TRUE(MakeFolder(JoinPath(folder, "velo3gh.tmp")));
  HeldLikeARunningConversion running(JoinPath(folder, "velo1cd.tmp"));

  RecordingFiles files;
  ASSERT_EQ(Run(files, Source(3), folder), ConversionResult::Completed);
  Names expected = kept;
  expected.insert(expected.end(), {"velo1cd.tmp", "velo3gh.tmp", kRecordFileName});
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(FolderEntries(folder), expected);
  // Nor was it marked to go once its writer lets go of it.
  running.Release();
  EXPECT_EQ(ReadFileBytes(JoinPath(folder, "velo1cd.tmp")), "records so far");
}

#ifndef _WIN32
// Run by root in a shared folder, the clean-up leaves another user's
// leftovers alone: they are that user's to clear.
TEST_F(FileStepsTest, TheCleanUpRemovesOnlyTheRunningUsersOwnLeftovers) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root, to give a file to another user";
  const std::string folder = FolderWithPrevious();
  const std::string own = JoinPath(folder, "velo0ab.tmp");
  const std::string others = JoinPath(folder, "velo7xy.tmp");
  ASSERT_TRUE(WriteFileBytes(own, "left by a killed run of root"));
  ASSERT_TRUE(WriteFileBytes(others, "left by a killed run of nobody"));
  constexpr uid_t kNobody = 65534;
  ASSERT_EQ(chown(others.c_str(), kNobody, kNobody), 0) << std::strerror(errno);

  RecordingFiles files;
  ASSERT_EQ(Run(files, Source(3), folder), ConversionResult::Completed);
  EXPECT_EQ(FolderEntries(folder), (Names{"velo7xy.tmp", kRecordFileName}));
  EXPECT_EQ(ReadFileBytes(others), "left by a killed run of nobody");
}

// Every name that a run may give its new file is taken by a file that a
// run still writing holds (all of them links to one file, which is quicker
// to make): the run says so rather than that "the file exists". Natively
// only: under Wine the 46,656 names take minutes to make and to look
// through; the Windows build gives the same reason after the same loop.
TEST_F(FileStepsTest, EveryNameTakenIsSaid) {
  const std::string folder = FolderWithPrevious();
  const std::string held = JoinPath(folder, "velo000.tmp");
  HeldLikeARunningConversion running(held);
  const std::string letters = "0123456789abcdefghijklmnopqrstuvwxyz";
  for (const char first : letters) {
    for (const char second : letters) {
      for (const char third : letters) {
        const std::string path = JoinPath(folder, std::string("velo") + first + second + third + ".tmp");
        if (path == held) continue;
        ASSERT_EQ(link(held.c_str(), path.c_str()), 0) << path << " " << std::strerror(errno);
      }
    }
  }
  for (const NewFileCase& c : kNewFileCases) {
    SCOPED_TRACE(c.label);
    SystemFileSteps steps(c.newFile);
    const ConversionResult result = ConvertElementFileWith(steps, Source(3), folder, m_report, nullptr);
    // A file that needs no name until the end finds none then.
    EXPECT_EQ(result, c.named ? ConversionResult::DestinationCreateFailed : ConversionResult::DestinationWriteFailed);
    EXPECT_EQ(m_report.error, kNoFreeNewFileName);
    const std::string message = ConversionMessage(result, "source.txt", folder, m_report);
    EXPECT_NE(message.find(" : tous les noms essayés pour le fichier temporaire (veloXXX.tmp) sont déjà pris dans ce "
                           "dossier\nLe fichier velorin.bin précédent est inchangé."),
              std::string::npos)
        << message;
    EXPECT_EQ(ReadFileBytes(JoinPath(folder, kRecordFileName)), kPrevious);
  }
}
#endif

// Two runs into one folder, the second while the first still writes: the
// second's clean-up leaves the first's file, and the first then completes.
TEST_F(FileStepsTest, ARunStillWritingKeepsItsFileWhileAnotherRuns) {
  for (const NewFileCase& c : kNewFileCases) {
    const std::string folder = FolderWithPrevious(std::string("base-") + c.label);
    const std::string otherSource = m_scratch.File("other.txt");
    ASSERT_TRUE(WriteFileBytes(otherSource, SampleLines(7)));
    RecordingFiles first(c.newFile);
    ConversionResult second = ConversionResult::SourceOpenFailed;
    Names duringSecond;
    int writes = 0;
    first.before = [&](Step step) {
      if (step == Step::Write && ++writes == 2) {
        second = ConvertElementFile(otherSource, folder);
        duringSecond = FolderEntries(folder);
      }
    };
    const std::size_t lines = 3 * kRecordsPerBlock;
    EXPECT_EQ(Run(first, Source(lines), folder), ConversionResult::Completed) << c.label;
    EXPECT_EQ(second, ConversionResult::Completed) << c.label;
    EXPECT_EQ(duringSecond.size(), c.named ? 2u : 1u) << c.label;
    EXPECT_TRUE(HoldsOnlyTheRecordFile(folder, SampleRecords(lines))) << c.label;
  }
}

#ifdef _WIN32
// Another program holds velorin.bin open: the message says the file is in
// use, not only that access is denied.
TEST_F(FileStepsTest, VelorinBinInUseIsReportedAsSuch) {
  const std::string folder = FolderWithPrevious();
  const std::string target = JoinPath(folder, kRecordFileName);
  HANDLE reader = CreateFileA(target.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(reader, INVALID_HANDLE_VALUE);
  RecordingFiles files;
  const ConversionResult result = Run(files, Source(3), folder);
  CloseHandle(reader);
  EXPECT_EQ(result, ConversionResult::DestinationWriteFailed);
  EXPECT_EQ(m_report.error, static_cast<SystemErrorCode>(ERROR_SHARING_VIOLATION));
  EXPECT_TRUE(HoldsOnlyTheRecordFile(folder, kPrevious));
}
#endif

// ---------------------------------------------------------------------------
// Long paths.

// The longest path of velorin.bin that the system lets a program open by
// its path: PATH_MAX less its terminating NUL natively, MAX_PATH less it for
// the ANSI calls on Windows.
#ifdef _WIN32
constexpr std::size_t kLongestPath = MAX_PATH - 1;
constexpr std::size_t kLevel = 60;
#else
constexpr std::size_t kLongestPath = PATH_MAX - 1;
constexpr std::size_t kLevel = 200;  // below NAME_MAX
#endif

// Makes folders under `root` down to one whose path is `length` characters.
std::string FolderOfLength(const std::string& root, char fill, std::size_t length) {
  std::string path = root;
  while (length - path.size() > kLevel + 1) {
    path = JoinPath(path, std::string(kLevel, fill));
    EXPECT_TRUE(MakeFolder(path)) << path.size();
  }
  path = JoinPath(path, std::string(length - path.size() - 1, fill));
  EXPECT_TRUE(MakeFolder(path)) << path.size();
  EXPECT_EQ(path.size(), length);
  return path;
}

TEST_F(FileStepsTest, VelorinBinPathAtTheSystemsLimitAndOnePast) {
  const std::size_t suffix = 1 + std::strlen(kRecordFileName);  // separator and name
  const std::string source = Source(kRecordsPerBlock + 1);

  const std::string atLimit = FolderOfLength(m_scratch.Path(), 'a', kLongestPath - suffix);
  ASSERT_EQ(DestinationFilePath(atLimit).size(), kLongestPath);
  ASSERT_TRUE(WriteFileBytes(DestinationFilePath(atLimit), kPrevious));
  ConversionReport report;
  EXPECT_EQ(ConvertElementFile(source, atLimit, &report), ConversionResult::Completed)
      << ConversionMessage(ConversionResult::DestinationWriteFailed, source, atLimit, report);
  EXPECT_EQ(ReadFileBytes(DestinationFilePath(atLimit)), SampleRecords(kRecordsPerBlock + 1));
  EXPECT_EQ(FolderEntries(atLimit), Names{kRecordFileName});

  const std::string onePast = FolderOfLength(m_scratch.Path(), 'b', kLongestPath - suffix + 1);
  ASSERT_EQ(DestinationFilePath(onePast).size(), kLongestPath + 1);
  EXPECT_EQ(ConvertElementFile(source, onePast, &report), ConversionResult::DestinationCreateFailed);
  EXPECT_EQ(report.error, kPathTooLong);
  EXPECT_EQ(ConversionMessage(ConversionResult::DestinationCreateFailed, source, onePast, report),
            "Impossible de créer le fichier " + DestinationFilePath(onePast) + " : " +
                SystemErrorText(kPathTooLong));
  EXPECT_EQ(FolderEntries(onePast), Names{});
}

// ---------------------------------------------------------------------------
// The system's reasons.

#ifdef _WIN32
std::string SystemsOwnText(SystemErrorCode code) {
  char text[512];
  const DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                      nullptr, code, 0, text, sizeof text, nullptr);
  return std::string(text, length);
}

TEST(SystemErrorText, IsTheSystemsOwnTextAsAPhrase) {
  for (const SystemErrorCode code : {ERROR_ACCESS_DENIED, ERROR_SHARING_VIOLATION, ERROR_DISK_FULL,
                                     ERROR_WRITE_PROTECT, ERROR_PATH_NOT_FOUND,
                                     ERROR_FILENAME_EXCED_RANGE}) {
    const std::string phrase = SystemErrorText(code);
    const std::string system = SystemsOwnText(code);
    ASSERT_GT(phrase.size(), 1u) << code;
    EXPECT_EQ(phrase.find_first_of("\r\n"), std::string::npos) << phrase;
    EXPECT_NE(phrase.back(), '.') << phrase;
    // All of it but perhaps the case of its first letter.
    EXPECT_EQ(system.compare(1, phrase.size() - 1, phrase, 1, std::string::npos), 0)
        << phrase << " / " << system;
  }
  EXPECT_EQ(SystemErrorText(0x2000ABCDu), "erreur système 536914893");
  EXPECT_EQ(SystemErrorText(kNoFreeNewFileName),
            "tous les noms essayés pour le fichier temporaire (veloXXX.tmp) sont déjà pris dans ce dossier");
  EXPECT_EQ(SystemErrorText(0), "");
}
#else
TEST(SystemErrorText, FrenchForTheUsualReasonsTheLibrarysTextForOthers) {
  const std::pair<int, const char*> cases[] = {
      {ENOSPC, "espace disque insuffisant"}, {EDQUOT, "quota d'espace disque dépassé"},
      {EACCES, "accès refusé"},              {EPERM, "accès refusé"},
      {EROFS, "support en lecture seule"},   {ENOENT, "dossier introuvable"},
      {ENAMETOOLONG, "chemin trop long"},    {EFBIG, "taille maximale de fichier dépassée"},
      {EIO, "erreur d'entrée-sortie sur le support"}, {EISDIR, "un dossier porte ce nom"},
      {EXDEV, "le fichier ne peut pas être déplacé d'un système de fichiers à un autre"},
      {kNoFreeNewFileName, "tous les noms essayés pour le fichier temporaire (veloXXX.tmp) sont déjà pris dans ce "
                           "dossier"},
  };
  for (const auto& [code, text] : cases) EXPECT_EQ(SystemErrorText(code), text) << code;
  EXPECT_EQ(SystemErrorText(EMLINK),
            "erreur système " + std::to_string(EMLINK) + " (" + std::strerror(EMLINK) + ")");
  EXPECT_EQ(SystemErrorText(0), "");
}
#endif

}  // namespace
}  // namespace velorin
