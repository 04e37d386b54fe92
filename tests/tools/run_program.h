#pragma once

// Runs a program as a child process and collects what it wrote, for tests
// that exercise the real velorin-convert binary.

#include <chrono>
#include <string>
#include <vector>

#include "test_files.h"

namespace velorin::testing {

// velorin-convert's exit statuses, as its help gives them; --diff answers
// as diff(1) does.
constexpr int kExitSuccess = 0;
constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;
constexpr int kExitDifferent = 1;
constexpr int kExitTrouble = 2;

struct ProgramRun {
  bool started = false;   // false: the child could not be started at all
  bool timedOut = false;  // the child was killed after the timeout
  int exitCode = -1;
  std::string standardOutput;  // line ends as LF on every build
  std::string standardError;
};

// Runs `program` with `arguments` (no shell involved), its output streams
// sent to files in `scratchFolder`, and waits at most `timeout` before
// killing it. Under the Linux cross builds' emulator a program of the build
// runs under the emulator too (see test::CommandToStart in emulation.h). When `standardOutputPath` is not empty the child's stdout goes
// there instead (and standardOutput stays empty), e.g. /dev/full.
ProgramRun RunProgram(const std::string& program, const std::vector<std::string>& arguments,
                      const std::string& scratchFolder,
                      std::chrono::milliseconds timeout = std::chrono::seconds(60),
                      const std::string& standardOutputPath = std::string());

#ifndef _WIN32
// RunProgram with `standardInput` fed to the child's standard input through
// a pipe, which is closed after its last byte (other runs read an empty
// input). A child that stops reading early does no harm. The child reaches
// that pipe as /dev/stdin.
ProgramRun RunProgramWithInput(const std::string& program, const std::vector<std::string>& arguments,
                               const std::string& scratchFolder, const std::string& standardInput,
                               std::chrono::milliseconds timeout = std::chrono::seconds(60));
#endif

// The path of the velorin-convert binary under test, as this test program
// can hand it to the system.
std::string ConverterPath();

// RunProgram of the velorin-convert binary under test with `arguments`, its
// scratch files in `scratch`; the current test fails when the program does
// not start or is killed at the deadline.
ProgramRun RunConverter(const std::vector<std::string>& arguments, const test::ScratchFolder& scratch,
                        const std::string& standardOutputPath = std::string());

// `path` (UTF-8, as the program holds paths) as the program writes it into
// a file or a pipe: the same bytes natively; in the Windows build in
// Windows-1252, as the program's own texts there, each character that code
// page cannot hold as '?'.
std::string AsRedirected(const std::string& path);

// The lines of `text` (a program's output, a file's text) without their line
// feeds; a last line without one counts too, an empty text has none.
std::vector<std::string> SplitLines(const std::string& text);

}  // namespace velorin::testing
