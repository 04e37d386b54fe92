#pragma once

// A child process that runs while the test acts on it (interrupts it, kills
// it, feeds its input through a pipe), for the tests of velorin-convert
// being stopped part-way. RunProgram (run_program.h) is for runs that the
// test only waits for.

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace velorin::testing {

class ChildProcess {
 public:
  ChildProcess() = default;
  // Kills the child if it still runs.
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  // Starts `program` with `arguments` (no shell), its standard output and
  // error sent to files in `scratchFolder`. POSIX: a `fileSizeLimit` other
  // than 0 is set as the child's RLIMIT_FSIZE, with SIGXFSZ at its default,
  // so that only the program itself can keep the limit from killing it.
  // False when the child could not be started.
  bool Start(const std::string& program, const std::vector<std::string>& arguments,
             const std::string& scratchFolder, std::uint64_t fileSizeLimit = 0);

#ifndef _WIN32
  // Sends `signal` to the child.
  bool Signal(int signal);
#endif
  // Ends the child at once (SIGKILL, TerminateProcess).
  bool Kill();

  // Waits at most `timeout` for the child to end; false if it has not (it
  // then still runs). Afterwards the fields below hold its outcome.
  bool Wait(std::chrono::milliseconds timeout = std::chrono::seconds(60));

  int exitCode = -1;       // when it ended by itself
  int endingSignal = 0;    // POSIX: the signal that ended it, if one did
  std::string standardOutput;
  std::string standardError;

 private:
  std::string m_outPath;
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

}  // namespace velorin::testing
