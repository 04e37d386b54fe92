#pragma once

// A child process that runs while the test acts on it (interrupts it, kills
// it, feeds its input through a pipe), for the tests of velorin-convert
// being stopped part-way. RunProgram (run_program.h) starts one the same way
// for runs that the test only waits for.

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#ifdef _WIN32
#include <thread>
#endif

namespace velorin::testing {

// What a child gets besides its arguments (see ChildProcess::Start).
struct ChildOptions {
  // Not empty: the file (created or emptied, /dev/full say) that gets the
  // child's standard output instead of one in the scratch folder;
  // standardOutput then stays empty.
  std::string standardOutputPath;
#ifdef _WIN32
  // Not null: the console screen buffer (an inheritable HANDLE) that gets
  // the child's standard output and error instead of files; standardOutput
  // and standardError then stay empty.
  void* console = nullptr;
#else
  // Not -1: the descriptor that the child reads as its standard input
  // instead of /dev/null; the caller keeps it and closes it.
  int standardInput = -1;
  // Not -1: the descriptor (a pipe's end, say) that gets the child's
  // standard output instead of a file; standardOutput then stays empty. The
  // caller keeps it and closes it.
  int standardOutput = -1;
  // Not 0: the child's RLIMIT_FSIZE, with SIGXFSZ at its default, so that
  // only the program itself can keep the limit from killing it.
  std::uint64_t fileSizeLimit = 0;
#endif
};

class ChildProcess {
 public:
  ChildProcess() = default;
  // Kills the child if it still runs.
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  // Starts `program` with `arguments` (no shell; under the Linux cross
  // builds' emulator a program of the build runs under the emulator too, see
  // test::CommandToStart in emulation.h), its standard output and error sent
  // to files in `scratchFolder`, its standard input /dev/null (NUL), its
  // signals at their defaults. False when the child could not be started.
  bool Start(const std::string& program, const std::vector<std::string>& arguments,
             const std::string& scratchFolder, const ChildOptions& options = ChildOptions());

#ifndef _WIN32
  // Sends `signal` to the child.
  bool Signal(int signal);
#endif
  // Ends the child at once (SIGKILL, TerminateProcess).
  bool Kill();

  // Waits at most `timeout` for the child to end; false if it has not (it
  // then still runs). Afterwards the fields below hold its outcome, and the
  // files of its output are gone.
  bool Wait(std::chrono::milliseconds timeout = std::chrono::seconds(60));

  int exitCode = -1;       // when it ended by itself
  int endingSignal = 0;    // POSIX: the signal that ended it, if one did
  std::string standardOutput;  // line ends as LF on every build
  std::string standardError;

 private:
  // Reads the output files into the fields above and removes them.
  void TakeOutputs();

  std::string m_outPath;  // empty when the output goes to the caller's file
  std::string m_errPath;
#ifdef _WIN32
  void* m_process = nullptr;  // HANDLE
#else
  int m_pid = -1;
#endif
};

// The writing end of a pipe that a child opens by a path as its source: a
// FIFO natively, a named pipe on Windows (whose path is \\.\pipe\...). The
// child reads what the test writes, and waits for more until the test
// closes it.
class SourcePipe {
 public:
  // Makes the pipe; `scratchFolder` holds the FIFO natively.
  explicit SourcePipe(const std::string& scratchFolder);
  ~SourcePipe();
  SourcePipe(const SourcePipe&) = delete;
  SourcePipe& operator=(const SourcePipe&) = delete;

  // The path to give the child; empty when the pipe could not be made.
  const std::string& Path() const { return m_path; }
  // Waits at most `timeout` for the child to open the pipe.
  bool WaitForReader(std::chrono::milliseconds timeout = std::chrono::seconds(30));
  // Writes all of `bytes`, waiting while the child has not read enough;
  // false when the child has gone.
  bool Write(const std::string& bytes);
  // The end of the input for the child.
  void Close();

 private:
  std::string m_path;
#ifdef _WIN32
  void* m_pipe = nullptr;  // HANDLE
#else
  int m_fd = -1;
#endif
};

#ifdef _WIN32
// A SourcePipe that a thread of its own fills with `bytes` and then closes,
// for a child that the test only waits for (RunProgram). The Windows build
// reads it where the native build reads its standard input, which the
// Windows program cannot name as a file.
class FedPipe {
 public:
  FedPipe(const std::string& scratchFolder, std::string bytes);
  // Lets the thread go, also when no child opened the pipe.
  ~FedPipe();
  FedPipe(const FedPipe&) = delete;
  FedPipe& operator=(const FedPipe&) = delete;

  // The path to give the child; empty when the pipe could not be made.
  const std::string& Path() const { return m_pipe.Path(); }

 private:
  SourcePipe m_pipe;
  std::thread m_writer;
};
#endif

}  // namespace velorin::testing
