// The conversion on real storage that fails: a full disk, a read-only
// medium, a folder the user may not write to, and power cuts of an ext4 file
// system on a loop device. Natively and as root only (mounts, loop devices,
// changing user); elsewhere each test says why it is skipped.
//
// Each test runs in a mount namespace of its own, so that nothing it mounts
// outlives it or shows outside it.

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <grp.h>
#include <linux/loop.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "conversion_run.h"
#include "emulation.h"
#include "messages.h"
#include "recording_files.h"
#include "sample_lines.h"
#include "test_files.h"

// From linux/ext4.h, which older kernel headers lack.
#ifndef EXT4_IOC_SHUTDOWN
#define EXT4_IOC_SHUTDOWN _IOR('X', 125, __u32)
#endif
#ifndef EXT4_GOING_FLAGS_NOLOGFLUSH
#define EXT4_GOING_FLAGS_NOLOGFLUSH 0x2
#endif

namespace velorin {
namespace {

using test::FolderEntries;
using test::HoldsOnlyTheRecordFile;
using test::JoinPath;
using test::MakeFolder;
using test::ReadFileBytes;
using test::kRecordsPerBlock;
using test::RecordingFiles;
using test::SampleLines;
using test::SampleRecords;
using test::ScratchFolder;
using test::Step;
using test::WriteFileBytes;
using Names = std::vector<std::string>;

// A mount that goes with the object.
class Mount {
 public:
  Mount(const char* source, const std::string& target, const char* type, unsigned long flags,
        const char* options) {
    m_error = mount(source, target.c_str(), type, flags, options) == 0 ? 0 : errno;
    if (m_error == 0) m_target = target;
  }
  ~Mount() { Unmount(); }
  Mount(const Mount&) = delete;
  Mount& operator=(const Mount&) = delete;

  bool Mounted() const { return !m_target.empty(); }
  std::string Error() const { return std::strerror(m_error); }
  bool Unmount() {
    if (m_target.empty()) return true;
    const bool unmounted = umount2(m_target.c_str(), 0) == 0;
    m_target.clear();
    return unmounted;
  }

 private:
  std::string m_target;
  int m_error = 0;
};

class StorageFaultTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (geteuid() != 0) GTEST_SKIP() << "needs root (mounts, loop devices, another user)";
    if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
      GTEST_SKIP() << "no mount namespace of its own: " << std::strerror(errno);
    }
  }

  std::string Source(std::size_t lines) {
    const std::string path = m_scratch.File("source.txt");
    EXPECT_TRUE(WriteFileBytes(path, SampleLines(lines)));
    return path;
  }

  std::string MadeFolder(const std::string& name) {
    const std::string folder = m_scratch.File(name);
    EXPECT_TRUE(MakeFolder(folder));
    return folder;
  }

  ScratchFolder m_scratch;
};

const std::string kPrevious = "previous velorin.bin";
const std::string kUnchanged = "\nLe fichier velorin.bin précédent est inchangé.";

TEST_F(StorageFaultTest, DiskFull) {
  const std::string folder = MadeFolder("small");
  Mount small("tmpfs", folder, "tmpfs", 0, "size=1m");
  ASSERT_TRUE(small.Mounted()) << small.Error();
  ASSERT_TRUE(WriteFileBytes(JoinPath(folder, kRecordFileName), kPrevious));
  const std::string source = Source(6 * kRecordsPerBlock);  // 6 MiB of records
  ConversionReport report;
  EXPECT_EQ(ConvertElementFile(source, folder, &report), ConversionResult::DestinationWriteFailed);
  EXPECT_EQ(ConversionMessage(ConversionResult::DestinationWriteFailed, source, folder, report),
            "Erreur d'écriture du fichier " + DestinationFilePath(folder) +
                " : espace disque insuffisant" + kUnchanged);
  EXPECT_TRUE(HoldsOnlyTheRecordFile(folder, kPrevious));
}

TEST_F(StorageFaultTest, ReadOnlyMedium) {
  const std::string writable = MadeFolder("writable");
  ASSERT_TRUE(WriteFileBytes(JoinPath(writable, kRecordFileName), kPrevious));
  const std::string folder = MadeFolder("read-only");
  Mount bind(writable.c_str(), folder, nullptr, MS_BIND, nullptr);
  ASSERT_TRUE(bind.Mounted()) << bind.Error();
  Mount readOnly(nullptr, folder, nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr);
  ASSERT_TRUE(readOnly.Mounted()) << readOnly.Error();
  const std::string source = Source(10);
  ConversionReport report;
  EXPECT_EQ(ConvertElementFile(source, folder, &report), ConversionResult::DestinationCreateFailed);
  EXPECT_EQ(ConversionMessage(ConversionResult::DestinationCreateFailed, source, folder, report),
            "Impossible de créer le fichier " + DestinationFilePath(folder) +
                " : support en lecture seule" + kUnchanged);
  EXPECT_EQ(ReadFileBytes(JoinPath(folder, kRecordFileName)), kPrevious);
  EXPECT_EQ(FolderEntries(writable), Names{kRecordFileName});
}

// A folder that belongs to root and that another user converts into.
TEST_F(StorageFaultTest, AccessDenied) {
  const std::string folder = MadeFolder("roots");
  ASSERT_EQ(chmod(folder.c_str(), 0755), 0);
  ASSERT_TRUE(WriteFileBytes(JoinPath(folder, kRecordFileName), kPrevious));
  const std::string source = Source(10);
  int channel[2];
  ASSERT_EQ(pipe(channel), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    constexpr uid_t kNobody = 65534;
    if (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0) _exit(100);
    ConversionReport report;
    const ConversionResult result = ConvertElementFile(source, folder, &report);
    const std::string message = ConversionMessage(result, source, folder, report);
    _exit(write(channel[1], message.data(), message.size()) == static_cast<ssize_t>(message.size()) ? 0 : 101);
  }
  close(channel[1]);
  std::string message;
  char buffer[512];
  ssize_t got = 0;
  while ((got = read(channel[0], buffer, sizeof buffer)) > 0) message.append(buffer, static_cast<std::size_t>(got));
  close(channel[0]);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(message, "Impossible de créer le fichier " + DestinationFilePath(folder) + " : accès refusé" +
                         kUnchanged);
  EXPECT_TRUE(HoldsOnlyTheRecordFile(folder, kPrevious));
}

// ---------------------------------------------------------------------------
// Power cuts. The file system is ext4 mounted with noauto_da_alloc, which
// takes away ext4's own guess that a renamed file must reach the disk first
// and so behaves like XFS or any file system without that guess, and with
// commit=1. EXT4_IOC_SHUTDOWN without flushing the journal stops the file
// system as a power cut would: what had not reached the disk is lost.

// A loop device over an image file, detached when the last user lets go.
class LoopDevice {
 public:
  explicit LoopDevice(const std::string& image) {
    const int backing = open(image.c_str(), O_RDWR | O_CLOEXEC);
    const int control = open("/dev/loop-control", O_RDWR | O_CLOEXEC);
    // Other programs may take the free device first: try again.
    for (int attempt = 0; backing >= 0 && control >= 0 && attempt < 20 && m_device < 0; ++attempt) {
      const int number = ioctl(control, LOOP_CTL_GET_FREE);
      if (number < 0) break;
      const std::string path = "/dev/loop" + std::to_string(number);
      const int device = open(path.c_str(), O_RDWR | O_CLOEXEC);
      if (device < 0) continue;
      loop_config config{};
      config.fd = static_cast<__u32>(backing);
      config.info.lo_flags = LO_FLAGS_AUTOCLEAR;
      if (ioctl(device, LOOP_CONFIGURE, &config) == 0) {
        m_device = device;
        m_path = path;
      } else {
        close(device);
      }
    }
    if (backing >= 0) close(backing);
    if (control >= 0) close(control);
  }
  ~LoopDevice() {
    if (m_device >= 0) close(m_device);
  }
  LoopDevice(const LoopDevice&) = delete;
  LoopDevice& operator=(const LoopDevice&) = delete;

  const std::string& Path() const { return m_path; }

 private:
  int m_device = -1;
  std::string m_path;
};

bool MakeExt4(const std::string& image) {
  const int file = open(image.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (file < 0 || ftruncate(file, 64 << 20) != 0) return false;
  close(file);
  const pid_t child = fork();
  if (child == 0) {
    const int quiet = open("/dev/null", O_WRONLY);
    if (quiet >= 0) dup2(quiet, 1);
    for (const char* program : {"/usr/sbin/mkfs.ext4", "/sbin/mkfs.ext4"}) {
      execl(program, "mkfs.ext4", "-q", "-F", image.c_str(), static_cast<char*>(nullptr));
    }
    execlp("mkfs.ext4", "mkfs.ext4", "-q", "-F", image.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  return child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) &&
         WEXITSTATUS(status) == 0;
}

// Writes `bytes` as `path` and waits until they are on the disk, name and
// all: the state before each trial must survive the cut whatever the
// conversion does.
bool WriteDurably(const std::string& folder, const std::string& name, const std::string& bytes) {
  const std::string path = JoinPath(folder, name);
  const int file = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (file < 0) return false;
  bool ok = write(file, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size()) && fsync(file) == 0;
  ok = close(file) == 0 && ok;
  const int directory = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ok = directory >= 0 && fsync(directory) == 0 && ok;
  if (directory >= 0) close(directory);
  return ok;
}

bool CutThePower(const std::string& mountPoint) {
  const int root = open(mountPoint.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (root < 0) return false;
  __u32 flags = EXT4_GOING_FLAGS_NOLOGFLUSH;
  const bool cut = ioctl(root, EXT4_IOC_SHUTDOWN, &flags) == 0;
  close(root);
  return cut;
}

enum class Cut {
  AfterACommit,  // the run completed, then the journal committed (as commit=1 does within a second)
  AtOnce,        // the moment the run said it completed
  WhileWriting,  // in the middle of the records
};

const char* CutName(Cut cut) {
  switch (cut) {
    case Cut::AfterACommit: return "after the run and a journal commit";
    case Cut::AtOnce: return "the moment the run completed";
    case Cut::WhileWriting: return "while the records were written";
  }
  return "?";
}

// The journal commits what is pending, the rename of velorin.bin among it,
// without writing velorin.bin's data: an fsync of another file commits the
// whole running transaction. This is what commit=1 does a second after the
// run; here it happens at once, with no waiting.
bool CommitTheJournal(const std::string& mountPoint) {
  return WriteDurably(mountPoint, "marker", "marker");
}

class PowerCutTest : public StorageFaultTest {
 protected:
  void SetUp() override {
    StorageFaultTest::SetUp();
    if (IsSkipped()) return;
    VELORIN_SKIP_UNDER_EMULATOR("qemu-user does not pass on the ext4 shutdown ioctl (ENOSYS)");
    if (access("/dev/loop-control", R_OK | W_OK) != 0) GTEST_SKIP() << "no loop devices here";
    m_image = m_scratch.File("ext4.img");
    if (!MakeExt4(m_image)) GTEST_SKIP() << "mkfs.ext4 is missing or failed";
    m_mountPoint = MadeFolder("mnt");
  }

  // The conversion of a trial: converts `source` into the mount point, and
  // says whether it cut the power itself (while writing).
  using TrialRun = std::function<bool(const std::string& source)>;

  // One trial: a velorin.bin of `previousRecords` on the disk, `run`'s
  // conversion of `newRecords` lines that replaces it, the cut, and what
  // the file system holds after it has been mounted again.
  std::optional<std::string> Trial(Cut cut, std::size_t previousRecords, std::size_t newRecords,
                                   const TrialRun& run) {
    LoopDevice loop(m_image);
    EXPECT_FALSE(loop.Path().empty()) << "no free loop device";
    if (loop.Path().empty()) return std::nullopt;
    const std::string source = Source(newRecords);
    {
      Mount disk(loop.Path().c_str(), m_mountPoint, "ext4", 0, "noauto_da_alloc,commit=1");
      EXPECT_TRUE(disk.Mounted()) << disk.Error();
      if (!disk.Mounted()) return std::nullopt;
      EXPECT_TRUE(WriteDurably(m_mountPoint, kRecordFileName, SampleRecords(previousRecords)));
      bool cutDone = run(source);
      if (cut == Cut::AfterACommit) {
        EXPECT_TRUE(CommitTheJournal(m_mountPoint));
      }
      if (cut != Cut::WhileWriting) cutDone = CutThePower(m_mountPoint);
      EXPECT_TRUE(cutDone) << "EXT4_IOC_SHUTDOWN: " << std::strerror(errno);
      EXPECT_TRUE(disk.Unmount()) << std::strerror(errno);
    }
    Mount again(loop.Path().c_str(), m_mountPoint, "ext4", 0, "noauto_da_alloc,commit=1");
    EXPECT_TRUE(again.Mounted()) << again.Error();
    if (!again.Mounted()) return std::nullopt;
    const std::optional<std::string> kept = ReadFileBytes(JoinPath(m_mountPoint, kRecordFileName));
    for (const std::string& name : FolderEntries(m_mountPoint)) {
      EXPECT_TRUE(name == kRecordFileName || name == "marker" || name == "lost+found")
          << "left after the cut: " << name;
    }
    return kept;
  }

  // The conversion of this program, cut while writing when `cut` says so.
  TrialRun InProcess(Cut cut, ConversionResult& result) {
    return [this, cut, &result](const std::string& source) {
      RecordingFiles files;
      bool cutDone = false;
      if (cut == Cut::WhileWriting) {
        files.before = [&](Step step) {
          if (step == Step::Write && files.CountOf(Step::Write) == 2) cutDone = CutThePower(m_mountPoint);
        };
      }
      ConversionReport report;
      result = ConvertElementFileWith(files, source, m_mountPoint, report, nullptr);
      return cutDone;
    };
  }

  std::string m_image;
  std::string m_mountPoint;
};

// Whatever the moment of the cut, velorin.bin is afterwards the previous
// file or the complete new one, never anything else; and once the run has
// said it completed, the new one.
TEST_F(PowerCutTest, VelorinBinIsTheOldOrTheCompleteNewFile) {
  struct Case {
    Cut cut;
    std::size_t previousRecords;
    std::size_t newRecords;
    bool mustBeNew;
  };
  const Case cases[] = {
      {Cut::AfterACommit, 3, 6 * kRecordsPerBlock, true},
      {Cut::AfterACommit, 6 * kRecordsPerBlock, 10, true},
      {Cut::AfterACommit, 100, 20 * kRecordsPerBlock, true},
      {Cut::AtOnce, 3, 6 * kRecordsPerBlock, true},
      {Cut::AtOnce, 6 * kRecordsPerBlock, 10, true},
      {Cut::AtOnce, 100, 20 * kRecordsPerBlock, true},
      {Cut::WhileWriting, 100, 6 * kRecordsPerBlock, false},
      {Cut::WhileWriting, 2 * kRecordsPerBlock, 20 * kRecordsPerBlock, false},
  };
  int trial = 0;
  for (const Case& c : cases) {
    ++trial;
    ConversionResult result = ConversionResult::SourceOpenFailed;
    const std::optional<std::string> kept =
        Trial(c.cut, c.previousRecords, c.newRecords, InProcess(c.cut, result));
    const std::string previous = SampleRecords(c.previousRecords);
    const std::string complete = SampleRecords(c.newRecords);
    const char* found = !kept                ? "no velorin.bin"
                        : *kept == previous  ? "the previous file"
                        : *kept == complete  ? "the complete new file"
                        : kept->empty()      ? "an EMPTY file"
                                             : "a DAMAGED file";
    std::printf("[ power cut ] trial %d, cut %s (%zu records replaced by %zu): run %s, found %s\n",
                trial, CutName(c.cut), c.previousRecords, c.newRecords,
                result == ConversionResult::Completed ? "completed" : "failed", found);
    ASSERT_TRUE(kept) << "trial " << trial;
    if (c.mustBeNew) {
      EXPECT_EQ(result, ConversionResult::Completed) << "trial " << trial;
      EXPECT_TRUE(*kept == complete) << "trial " << trial << ": " << found;
    } else {
      EXPECT_NE(result, ConversionResult::Completed) << "trial " << trial;
      EXPECT_TRUE(*kept == previous || *kept == complete) << "trial " << trial << ": " << found;
    }
  }
}

// ---------------------------------------------------------------------------
// The same cuts after a run of the Windows build's velorin-convert.exe under
// Wine (VELORIN_WINDOWS_CONVERTER names it; the test is skipped without it).
// Wine turns the program's FlushFileBuffers into fsync, so this shows that
// the Windows program asks for every flush it needs, the folder's among them.
// The Wine session (prefix, server) is started in this test's mount
// namespace at its first run, so that Wine sees the ext4 file system
// mounted here, and ended with the test.

// Runs `arguments` with /bin/sh's `exec`, waits up to `limit`, and returns
// its exit status (-1 when it could not run, was killed or took too long).
int RunAndWait(const std::vector<std::string>& arguments, const std::vector<std::string>& environment,
               std::chrono::seconds limit) {
  const pid_t child = fork();
  if (child == 0) {
    for (const std::string& entry : environment) putenv(const_cast<char*>(entry.c_str()));
    std::vector<char*> argv;
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    const int quiet = open("/dev/null", O_RDWR);
    if (quiet >= 0) {
      dup2(quiet, 0);
      dup2(quiet, 1);
    }
    execv(argv[0], argv.data());
    _exit(127);
  }
  if (child < 0) return -1;
  const auto deadline = std::chrono::steady_clock::now() + limit;
  int status = 0;
  for (;;) {
    const pid_t done = waitpid(child, &status, WNOHANG);
    if (done == child) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (done < 0 || std::chrono::steady_clock::now() > deadline) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  kill(child, SIGKILL);
  waitpid(child, &status, 0);
  return -1;
}

class WindowsPowerCutTest : public PowerCutTest {
 protected:
  void SetUp() override {
    const char* converter = std::getenv("VELORIN_WINDOWS_CONVERTER");
    if (converter == nullptr || *converter == '\0') {
      GTEST_SKIP() << "VELORIN_WINDOWS_CONVERTER does not name the Windows build's velorin-convert.exe";
    }
    m_converter = converter;
    PowerCutTest::SetUp();
    if (IsSkipped()) return;
    m_session = m_scratch.File("wine-session");
    ASSERT_TRUE(MakeFolder(m_session));
  }
  void TearDown() override {
    if (!m_session.empty()) {
      RunAndWait({kWineSession, "stop", m_session}, {}, std::chrono::seconds(60));
    }
  }

  // velorin-convert.exe SOURCE FOLDER (Linux paths, seen through drive Z:);
  // its exit status.
  int Convert(const std::string& source, const std::string& folder) {
    return RunAndWait({kWineRun, m_converter, "Z:" + source, "Z:" + folder},
                      {"VELORIN_WINE_SESSION_DIR=" + m_session, "VELORIN_WINE_LINGER=600"},
                      std::chrono::seconds(240));
  }

  static constexpr const char* kWineRun = VELORIN_SOURCE_DIR "/cmake/wine-run.sh";
  static constexpr const char* kWineSession = VELORIN_SOURCE_DIR "/scripts/wine-session.sh";
  std::string m_converter;
  std::string m_session;
};

// Once velorin-convert.exe has said it completed, a power cut leaves the
// complete new velorin.bin, at once or after the journal's next commit.
TEST_F(WindowsPowerCutTest, VelorinBinIsTheNewFileOnceTheWindowsRunHasCompleted) {
  struct Case {
    Cut cut;
    std::size_t previousRecords;
    std::size_t newRecords;
  };
  const Case cases[] = {
      {Cut::AfterACommit, 3, 6 * kRecordsPerBlock},
      {Cut::AfterACommit, 6 * kRecordsPerBlock, 10},
      {Cut::AtOnce, 3, 6 * kRecordsPerBlock},
      {Cut::AtOnce, 6 * kRecordsPerBlock, 10},
      {Cut::AtOnce, 100, 20 * kRecordsPerBlock},
  };
  int trial = 0;
  for (const Case& c : cases) {
    ++trial;
    int status = -1;
    const std::optional<std::string> kept =
        Trial(c.cut, c.previousRecords, c.newRecords, [&](const std::string& source) {
          status = Convert(source, m_mountPoint);
          return false;
        });
    const std::string complete = SampleRecords(c.newRecords);
    const char* found = !kept                                             ? "no velorin.bin"
                        : *kept == SampleRecords(c.previousRecords)       ? "the previous file"
                        : *kept == complete                                ? "the complete new file"
                        : kept->empty()                                    ? "an EMPTY file"
                                                                           : "a DAMAGED file";
    std::printf("[ power cut ] Windows trial %d, cut %s (%zu records replaced by %zu): exit status %d, found %s\n",
                trial, CutName(c.cut), c.previousRecords, c.newRecords, status, found);
    ASSERT_EQ(status, 0) << "trial " << trial << ": velorin-convert.exe did not complete";
    ASSERT_TRUE(kept) << "trial " << trial;
    EXPECT_TRUE(*kept == complete) << "trial " << trial << ": " << found;
  }
}

}  // namespace
}  // namespace velorin
