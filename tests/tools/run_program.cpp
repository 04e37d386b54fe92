#include "run_program.h"

#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#else
#include <cerrno>
#include <thread>

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>
#endif

#include "child_process.h"

namespace velorin::testing {
namespace {

// Started, waited for, and killed at the deadline.
ProgramRun RunToItsEnd(const std::string& program, const std::vector<std::string>& arguments,
                       const std::string& scratchFolder, std::chrono::milliseconds timeout,
                       const ChildOptions& options) {
  ProgramRun run;
  ChildProcess child;
  run.started = child.Start(program, arguments, scratchFolder, options);
  if (!run.started) return run;
  if (!child.Wait(timeout)) {
    run.timedOut = true;
    child.Kill();
    child.Wait();
  }
  run.exitCode = child.exitCode;
  run.standardOutput = child.standardOutput;
  run.standardError = child.standardError;
  return run;
}

#ifndef _WIN32

// Writes `bytes` to `descriptor` until done or until the reader has gone.
// SIGPIPE is blocked in the calling thread, and taken back if it came, so a
// child that stops reading does not end the test program.
void WriteWhileSomeoneReads(int descriptor, const std::string& bytes) {
  sigset_t pipeSignal;
  sigemptyset(&pipeSignal);
  sigaddset(&pipeSignal, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipeSignal, nullptr);
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t written = write(descriptor, bytes.data() + done, bytes.size() - done);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) {
      const timespec noWait{};
      sigtimedwait(&pipeSignal, nullptr, &noWait);
      return;
    }
    done += static_cast<std::size_t>(written);
  }
}

#endif

}  // namespace

ProgramRun RunProgram(const std::string& program, const std::vector<std::string>& arguments,
                      const std::string& scratchFolder, std::chrono::milliseconds timeout,
                      const std::string& standardOutputPath) {
  ChildOptions options;
  options.standardOutputPath = standardOutputPath;
  return RunToItsEnd(program, arguments, scratchFolder, timeout, options);
}

#ifndef _WIN32
ProgramRun RunProgramWithInput(const std::string& program, const std::vector<std::string>& arguments,
                               const std::string& scratchFolder, const std::string& standardInput,
                               std::chrono::milliseconds timeout) {
  // The read end of a pipe that a thread of its own fills and then closes.
  // The writer ends once the child has read everything, or as soon as no
  // read end is left.
  int ends[2] = {-1, -1};
  if (pipe2(ends, O_CLOEXEC) != 0) return ProgramRun();
  std::thread writer([writeEnd = ends[1], &standardInput] {
    WriteWhileSomeoneReads(writeEnd, standardInput);
    close(writeEnd);
  });
  ChildOptions options;
  options.standardInput = ends[0];
  const ProgramRun run = RunToItsEnd(program, arguments, scratchFolder, timeout, options);
  close(ends[0]);
  writer.join();
  return run;
}
#endif

ProgramRun RunConverter(const std::vector<std::string>& arguments, const test::ScratchFolder& scratch,
                        const std::string& standardOutputPath) {
  ProgramRun run = RunProgram(ConverterPath(), arguments, scratch.Path(), std::chrono::seconds(60),
                              standardOutputPath);
  EXPECT_TRUE(run.started) << ConverterPath();
  EXPECT_FALSE(run.timedOut);
  return run;
}

std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

std::string AsRedirected(const std::string& path) {
#ifdef _WIN32
  const int size = static_cast<int>(path.size());
  std::wstring wide(path.size(), L'\0');
  wide.resize(static_cast<std::size_t>(MultiByteToWideChar(CP_UTF8, 0, path.data(), size, wide.data(), size)));
  std::string bytes(wide.size() * 2, '\0');
  bytes.resize(static_cast<std::size_t>(WideCharToMultiByte(1252, WC_NO_BEST_FIT_CHARS, wide.data(),
                                                            static_cast<int>(wide.size()), bytes.data(),
                                                            static_cast<int>(bytes.size()), "?", nullptr)));
  return bytes;
#else
  return path;
#endif
}

std::string ConverterPath() {
  std::string path = VELORIN_CONVERTER_PATH;
#ifdef _WIN32
  // The build passes the Linux path of the Windows binary; under Wine the
  // Linux root is drive Z:.
  if (!path.empty() && path[0] == '/') {
    for (char& c : path) {
      if (c == '/') c = '\\';
    }
    path = "Z:" + path;
  }
#endif
  return path;
}

}  // namespace velorin::testing
