/*
 * Runs a program as a child process that a test can kill or wait for, collects its exit status and
 * output, and feeds bytes to a child through a pipe the child opens by path. The code exists
 * twice, on Win32 and on POSIX calls, sharing the name counter and the output collection. Start
 * chooses the output files and launches the child; a successful Wait reaps it and only then reads
 * and deletes those files; the destructor ends a child never successfully waited for. A pipe needs
 * its calls in order: construct, give the path to a child, WaitForReader, Write, Close.
 */
#include "child_process.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <optional>
#include <thread>

#ifdef _WIN32
#include <windows.h>

#include "process_start.h"
#include "utf16.h"
#else
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "emulation.h"
#endif

#include "test_files.h"

namespace velorin::testing {
namespace {

// Gives 0, 1, 2 and so on for the life of the test program, so several children and pipes can
// share one scratch folder without a name clash. Atomic, so threads may draw numbers at the same
// time.
int NextNumber() {
  static std::atomic<int> s_counter{0};
  return s_counter++;
}

#ifdef _WIN32
// The Windows program writes its streams in text mode.
std::string WithLfLineEnds(const std::string& text) {
  std::string result;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Only a CR directly before an LF goes: "a\r\nb" becomes "a\nb", a lone CR stays, and "\r\r\n"
    // becomes "\r\n".
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    result += text[i];
  }
  return result;
}
#else
std::string WithLfLineEnds(std::string text) { return text; }
#endif

// What the child wrote to the file at `path`, which then goes; nothing for
// no path.
std::string TakeOutput(const std::string& path) {
  if (path.empty()) return std::string();
  // A file that cannot be read counts as empty output; the test sees no difference.
  const std::optional<std::string> bytes = test::ReadFileBytes(path);
  std::remove(path.c_str());
  return WithLfLineEnds(bytes.value_or(std::string()));
}

}  // namespace

// Wait calls this after the child has ended; earlier the files could still be incomplete.
void ChildProcess::TakeOutputs() {
  standardOutput = TakeOutput(m_outPath);
  standardError = TakeOutput(m_errPath);
}

#ifdef _WIN32

namespace {

HANDLE AsHandle(void* handle) { return static_cast<HANDLE>(handle); }

// Quoting that the C runtime's command-line parser undoes exactly.
void AppendQuotedArgument(std::string& commandLine, const std::string& argument) {
  // The quotes go on unconditionally, so an empty argument or one with spaces stays a single word.
  commandLine += '"';
  std::size_t backslashes = 0;
  for (char c : argument) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    // Backslashes are special only in front of a quote: there the run is doubled and one more
    // escapes the quote itself, so two backslashes and a quote become five backslashes and a
    // quote. Before any other character the run is written as counted.
    if (c == '"') backslashes = backslashes * 2 + 1;
    commandLine.append(backslashes, '\\');
    backslashes = 0;
    commandLine += c;
  }
  commandLine.append(backslashes * 2, '\\');
  commandLine += '"';
}

// `text` (UTF-8, as the program holds paths and arguments) in UTF-16.
std::wstring Wide(const std::string& text) {
  std::wstring wide;
  (void)Utf16FromUtf8(text, wide);
  return wide;
}

// A child receives only handles marked inheritable, hence the attributes. Failure gives
// INVALID_HANDLE_VALUE, not null, and the caller closes the handle.
HANDLE InheritableFile(const std::string& path, DWORD access, DWORD disposition) {
  SECURITY_ATTRIBUTES attributes{};
  attributes.nLength = sizeof attributes;
  attributes.bInheritHandle = TRUE;
  return CreateFileW(Wide(path).c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, &attributes,
                     disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
}

}  // namespace

bool ChildProcess::Start(const std::string& program, const std::vector<std::string>& arguments,
                         const std::string& scratchFolder, const ChildOptions& options) {
  const std::string stem = scratchFolder + "\\child-" + std::to_string(NextNumber());
  const HANDLE console = AsHandle(options.console);
  const bool toFiles = console == nullptr;
  // An empty path tells TakeOutputs that there is nothing to collect, because a console or the
  // caller's own file gets the output.
  m_outPath = toFiles && options.standardOutputPath.empty() ? stem + "-stdout.txt" : std::string();
  m_errPath = toFiles ? stem + "-stderr.txt" : std::string();
  std::string commandLine;
  AppendQuotedArgument(commandLine, program);
  for (const std::string& argument : arguments) {
    commandLine += ' ';
    AppendQuotedArgument(commandLine, argument);
  }
  // The arguments as a person's command line holds them, in UTF-16: every
  // path whole, whatever the ANSI code page.
  std::wstring wideCommandLine = Wide(commandLine);
  // The Windows program cannot name its standard input as a file, so no test
  // feeds it: it reads NUL.
  HANDLE input = InheritableFile("NUL", GENERIC_READ, OPEN_EXISTING);
  // A console wins over standardOutputPath and serves for both output and error.
  HANDLE output = !toFiles ? console
                           : InheritableFile(m_outPath.empty() ? options.standardOutputPath : m_outPath,
                                             GENERIC_WRITE, CREATE_ALWAYS);
  HANDLE error = !toFiles ? console : InheritableFile(m_errPath, GENERIC_WRITE, CREATE_ALWAYS);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = input;
  startup.hStdOutput = output;
  startup.hStdError = error;
  PROCESS_INFORMATION process{};
  const bool started = input != INVALID_HANDLE_VALUE && output != INVALID_HANDLE_VALUE &&
                       error != INVALID_HANDLE_VALUE &&
                       test::CreateProcessPatiently(nullptr, wideCommandLine.data(), TRUE, 0, nullptr,
                                                    &startup, &process);
  // The parent's handles close whether or not the start worked, as a started child holds its own.
  // The console belongs to the caller and stays open.
  for (HANDLE handle : {input, output, error}) {
    if (handle != INVALID_HANDLE_VALUE && handle != console) CloseHandle(handle);
  }
  if (!started) return false;
  CloseHandle(process.hThread);
  m_process = process.hProcess;
  return true;
}

// True means only that termination was begun; Wait still has to see the end, and then reports 255
// as the exit code.
bool ChildProcess::Kill() {
  return m_process != nullptr && TerminateProcess(AsHandle(m_process), 255) != 0;
}

bool ChildProcess::Wait(std::chrono::milliseconds timeout) {
  if (m_process == nullptr) return false;
  if (WaitForSingleObject(AsHandle(m_process), static_cast<DWORD>(timeout.count())) !=
      WAIT_OBJECT_0) {
    // Handle and fields are untouched here, so the test can act on the child and wait again.
    return false;
  }
  DWORD code = 0;
  if (GetExitCodeProcess(AsHandle(m_process), &code)) exitCode = static_cast<int>(code);
  CloseHandle(AsHandle(m_process));
  // From here Kill and Wait return false and the destructor has nothing to do.
  m_process = nullptr;
  TakeOutputs();
  return true;
}

ChildProcess::~ChildProcess() {
  if (m_process == nullptr) return;
  TerminateProcess(AsHandle(m_process), 255);
  // TerminateProcess returns before the child is gone; until it is, its output files remain open
  // in the scratch folder.
  WaitForSingleObject(AsHandle(m_process), INFINITE);
  CloseHandle(AsHandle(m_process));
}

// Windows pipes have a namespace of their own, so the folder is not used. The process id keeps
// test programs running side by side apart.
SourcePipe::SourcePipe(const std::string&) {
  const std::string path = "\\\\.\\pipe\\velorin-test-" + std::to_string(GetCurrentProcessId()) +
                           "-" + std::to_string(NextNumber());
  // Overlapped mode is what lets WaitForReader give up after a timeout. The pipe has one instance,
  // so it takes one reader at a time.
  HANDLE pipe = CreateNamedPipeA(path.c_str(), PIPE_ACCESS_OUTBOUND | FILE_FLAG_OVERLAPPED,
                                 PIPE_TYPE_BYTE | PIPE_WAIT, 1, 64 * 1024, 64 * 1024, 0, nullptr);
  if (pipe == INVALID_HANDLE_VALUE) return;
  m_pipe = pipe;
  m_path = path;
}

bool SourcePipe::WaitForReader(std::chrono::milliseconds timeout) {
  if (m_pipe == nullptr) return false;
  OVERLAPPED overlapped{};
  overlapped.hEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  if (overlapped.hEvent == nullptr) return false;
  bool connected = ConnectNamedPipe(AsHandle(m_pipe), &overlapped) != 0;
  if (!connected) {
    const DWORD error = GetLastError();
    // The child opened the pipe before this call, which counts as success although
    // ConnectNamedPipe returns zero.
    if (error == ERROR_PIPE_CONNECTED) {
      connected = true;
    } else if (error == ERROR_IO_PENDING &&
               WaitForSingleObject(overlapped.hEvent, static_cast<DWORD>(timeout.count())) ==
                   WAIT_OBJECT_0) {
      DWORD ignored = 0;
      connected = GetOverlappedResult(AsHandle(m_pipe), &overlapped, &ignored, FALSE) != 0;
    } else if (error == ERROR_IO_PENDING) {
      // The pending connect still refers to the OVERLAPPED on this stack frame, so it is cancelled
      // and waited for before the function returns.
      CancelIo(AsHandle(m_pipe));
      DWORD ignored = 0;
      GetOverlappedResult(AsHandle(m_pipe), &overlapped, &ignored, TRUE);
    }
  }
  CloseHandle(overlapped.hEvent);
  return connected;
}

bool SourcePipe::Write(const std::string& bytes) {
  if (m_pipe == nullptr) return false;
  OVERLAPPED overlapped{};
  overlapped.hEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  if (overlapped.hEvent == nullptr) return false;
  std::size_t done = 0;
  bool ok = true;
  while (ok && done < bytes.size()) {
    // Each piece is at most 64 KiB: 150000 bytes go as 65536, 65536 and 18928, less if a write
    // takes only part.
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 64 * 1024));
    DWORD written = 0;
    ResetEvent(overlapped.hEvent);
    if (!WriteFile(AsHandle(m_pipe), bytes.data() + done, chunk, &written, &overlapped)) {
      ok = GetLastError() == ERROR_IO_PENDING &&
           GetOverlappedResult(AsHandle(m_pipe), &overlapped, &written, TRUE) != 0;
    } else {
      ok = GetOverlappedResult(AsHandle(m_pipe), &overlapped, &written, TRUE) != 0;
    }
    done += written;
    // A write of zero bytes ends the loop as a failure, or it would repeat without progress.
    ok = ok && written > 0;
  }
  CloseHandle(overlapped.hEvent);
  return ok;
}

void SourcePipe::Close() {
  if (m_pipe == nullptr) return;
  // Closing (not disconnecting, which would drop what the reader has not
  // read yet) makes the reader's next read the end of its input.
  CloseHandle(AsHandle(m_pipe));
  m_pipe = nullptr;
}

SourcePipe::~SourcePipe() { Close(); }

FedPipe::FedPipe(const std::string& scratchFolder, std::string bytes) : m_pipe(scratchFolder) {
  if (Path().empty()) return;
  // The thread owns the bytes but reaches the pipe through `this`, so the destructor must join it
  // before the members go.
  m_writer = std::thread([this, fed = std::move(bytes)] {
    if (m_pipe.WaitForReader(std::chrono::minutes(1))) m_pipe.Write(fed);
    m_pipe.Close();
  });
}

FedPipe::~FedPipe() {
  if (!m_writer.joinable()) return;
  // A child that never opened the pipe leaves the writer waiting for a
  // reader: this one lets it go, and its writes then fail.
  HANDLE reader = CreateFileA(Path().c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  // Once the child has taken the single instance, or the pipe is closed, this open fails and the
  // join alone remains.
  if (reader != INVALID_HANDLE_VALUE) CloseHandle(reader);
  m_writer.join();
}

#else  // POSIX

namespace {

// Close-on-exec keeps this descriptor out of the program; the dup2 copies on 0, 1 and 2 lack the
// flag and survive the exec.
int OpenForChild(const std::string& path) {
  return open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
}

}  // namespace

bool ChildProcess::Start(const std::string& program, const std::vector<std::string>& arguments,
                         const std::string& scratchFolder, const ChildOptions& options) {
  const std::string stem = scratchFolder + "/child-" + std::to_string(NextNumber());
  const bool outputOfItsOwn = options.standardOutputPath.empty() && options.standardOutput < 0;
  m_outPath = outputOfItsOwn ? stem + "-stdout.txt" : std::string();
  m_errPath = stem + "-stderr.txt";
  // Under a cross build's emulator the command starts with the emulator.
  std::vector<std::string> command = velorin::test::CommandToStart(program, arguments);
  // These pointers lead into the strings of `command`, which must stay unchanged until the exec.
  // The array is built before the fork because allocating in the child is not async-signal-safe.
  std::vector<char*> argv;
  for (std::string& word : command) argv.push_back(word.data());
  argv.push_back(nullptr);
  const std::uint64_t fileSizeLimit = options.fileSizeLimit;
  // A copy of the caller's descriptor, as this one is closed below.
  const int input = options.standardInput >= 0 ? fcntl(options.standardInput, F_DUPFD_CLOEXEC, 0)
                                               : open("/dev/null", O_RDONLY | O_CLOEXEC);
  // A given descriptor wins over standardOutputPath.
  const int output = options.standardOutput >= 0
                         ? fcntl(options.standardOutput, F_DUPFD_CLOEXEC, 0)
                         : OpenForChild(m_outPath.empty() ? options.standardOutputPath : m_outPath);
  const int error = OpenForChild(m_errPath);
  // The child reports a failed exec through this pipe; a successful exec
  // closes it (close-on-exec), so the parent reads nothing.
  int execReport[2] = {-1, -1};
  bool started = false;
  if (input >= 0 && output >= 0 && error >= 0 && pipe2(execReport, O_CLOEXEC) == 0) {
    const pid_t child = fork();
    if (child == 0) {
      // Only async-signal-safe calls between fork and exec. The test may
      // ignore SIGPIPE; the program must start with the usual dispositions.
      for (int number : {SIGPIPE, SIGXFSZ, SIGINT, SIGTERM, SIGHUP}) std::signal(number, SIG_DFL);
      // Soft and hard limit are set alike, so an unprivileged program cannot raise its limit
      // again.
      const rlimit limit{static_cast<rlim_t>(fileSizeLimit), static_cast<rlim_t>(fileSizeLimit)};
      if ((fileSizeLimit == 0 || setrlimit(RLIMIT_FSIZE, &limit) == 0) && dup2(input, 0) >= 0 &&
          dup2(output, 1) >= 0 && dup2(error, 2) >= 0) {
        execv(argv[0], argv.data());
      }
      const char failed = 1;
      (void)!write(execReport[1], &failed, 1);
      // Unlike exit, _exit neither runs the exit handlers nor flushes the stdio buffers copied
      // from the test program.
      _exit(127);
    }
    // While the parent held its own write end, the read below would never see the end of the pipe
    // after a successful exec.
    close(execReport[1]);
    execReport[1] = -1;
    char failed = 0;
    started = child > 0 && read(execReport[0], &failed, 1) != 1;
    // Kept even when the exec failed, so that the destructor or Wait still reaps the child.
    if (child > 0) m_pid = child;
  }
  for (int descriptor : {input, output, error, execReport[0], execReport[1]}) {
    if (descriptor >= 0) close(descriptor);
  }
  return started;
}

// The guard matters: kill with pid 0 or -1 would signal a whole group of processes, the test
// program's own included.
bool ChildProcess::Signal(int signal) { return m_pid > 0 && kill(m_pid, signal) == 0; }

bool ChildProcess::Kill() { return Signal(SIGKILL); }

bool ChildProcess::Wait(std::chrono::milliseconds timeout) {
  if (m_pid <= 0) return false;
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  int status = 0;
  while (true) {
    // waitpid has no timeout, so it is polled every 2 ms. Polling before checking the deadline
    // lets a zero timeout still catch a child that has ended.
    const pid_t done = waitpid(m_pid, &status, WNOHANG);
    if (done == m_pid) break;
    if (done < 0 || std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  // Once reaped, the pid may be given to another process, so it must not be signalled again.
  m_pid = -1;
  if (WIFEXITED(status)) exitCode = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) endingSignal = WTERMSIG(status);
  TakeOutputs();
  return true;
}

ChildProcess::~ChildProcess() {
  if (m_pid <= 0) return;
  kill(m_pid, SIGKILL);
  int status = 0;
  // Reaps the killed child, which would otherwise stay a zombie while the test program runs.
  waitpid(m_pid, &status, 0);
}

namespace {
// While a test writes to a pipe whose reader may have gone, a write must
// fail with EPIPE instead of ending the test program.
struct sigaction s_previousPipeAction {};
}  // namespace

SourcePipe::SourcePipe(const std::string& scratchFolder) {
  const std::string path = scratchFolder + "/source-pipe-" + std::to_string(NextNumber());
  if (mkfifo(path.c_str(), 0600) != 0) return;
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGPIPE, &ignore, &s_previousPipeAction);
  // Set last: a non-empty path tells the destructor that there is a FIFO to unlink and a SIGPIPE
  // action to restore.
  m_path = path;
}

bool SourcePipe::WaitForReader(std::chrono::milliseconds timeout) {
  if (m_path.empty()) return false;
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  // A non-blocking open for writing fails with ENXIO until a reader has
  // the FIFO open; the writes are then made blocking.
  while (m_fd < 0) {
    // A blocking open would wait for a reader without regard to the timeout.
    m_fd = open(m_path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (m_fd >= 0) break;
    if (errno != ENXIO || std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  // Left non-blocking, a write to a full pipe would fail with EAGAIN instead of waiting for the
  // child to read.
  const int flags = fcntl(m_fd, F_GETFL);
  return flags >= 0 && fcntl(m_fd, F_SETFL, flags & ~O_NONBLOCK) == 0;
}

bool SourcePipe::Write(const std::string& bytes) {
  std::size_t done = 0;
  while (m_fd >= 0 && done < bytes.size()) {
    const ssize_t written = write(m_fd, bytes.data() + done, bytes.size() - done);
    if (written < 0 && errno == EINTR) continue;
    // With SIGPIPE ignored, a reader that has gone shows up here as EPIPE.
    if (written <= 0) return false;
    done += static_cast<std::size_t>(written);
  }
  // Decides the result for empty `bytes`: true only while the pipe is open.
  return m_fd >= 0;
}

void SourcePipe::Close() {
  if (m_fd >= 0) close(m_fd);
  m_fd = -1;
}

SourcePipe::~SourcePipe() {
  Close();
  if (!m_path.empty()) {
    unlink(m_path.c_str());
    sigaction(SIGPIPE, &s_previousPipeAction, nullptr);
  }
}

#endif

}  // namespace velorin::testing
