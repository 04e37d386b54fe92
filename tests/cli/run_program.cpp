#include "run_program.h"

#include <cerrno>
#include <cstdio>
#include <thread>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include "emulation.h"
#endif

namespace velorin::testing {
namespace {

std::string ReadWholeFile(const std::string& path) {
  std::string content;
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return content;
  char buffer[4096];
  std::size_t got = 0;
  while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) content.append(buffer, got);
  std::fclose(file);
  return content;
}

#ifdef _WIN32

// The Windows program writes its streams in text mode.
std::string WithLfLineEnds(std::string text) {
  std::string result;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    result += text[i];
  }
  return result;
}

// Quoting that the C runtime's command-line parser undoes exactly.
void AppendQuotedArgument(std::string& commandLine, const std::string& argument) {
  commandLine += '"';
  std::size_t backslashes = 0;
  for (char c : argument) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    if (c == '"') backslashes = backslashes * 2 + 1;
    commandLine.append(backslashes, '\\');
    backslashes = 0;
    commandLine += c;
  }
  commandLine.append(backslashes * 2, '\\');
  commandLine += '"';
}

HANDLE CreateInheritableFile(const std::string& path, DWORD access, DWORD disposition) {
  SECURITY_ATTRIBUTES attributes{};
  attributes.nLength = sizeof attributes;
  attributes.bInheritHandle = TRUE;  // the child writes through these handles
  return CreateFileA(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, &attributes,
                     disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
}

ProgramRun Spawn(const std::string& program, const std::vector<std::string>& arguments,
                 const std::string& outPath, const std::string& errPath,
                 std::chrono::milliseconds timeout, const std::string* /*standardInput*/) {
  // The Windows program cannot name its standard input as a file, so no test
  // feeds it: it reads NUL.
  ProgramRun run;
  std::string commandLine;
  AppendQuotedArgument(commandLine, program);
  for (const std::string& argument : arguments) {
    commandLine += ' ';
    AppendQuotedArgument(commandLine, argument);
  }
  HANDLE input = CreateInheritableFile("NUL", GENERIC_READ, OPEN_EXISTING);
  HANDLE output = CreateInheritableFile(outPath, GENERIC_WRITE, CREATE_ALWAYS);
  HANDLE error = CreateInheritableFile(errPath, GENERIC_WRITE, CREATE_ALWAYS);
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = input;
  startup.hStdOutput = output;
  startup.hStdError = error;
  PROCESS_INFORMATION process{};
  if (input != INVALID_HANDLE_VALUE && output != INVALID_HANDLE_VALUE &&
      error != INVALID_HANDLE_VALUE &&
      CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                     &startup, &process)) {
    run.started = true;
    const DWORD waited = WaitForSingleObject(process.hProcess, static_cast<DWORD>(timeout.count()));
    if (waited != WAIT_OBJECT_0) {
      run.timedOut = true;
      TerminateProcess(process.hProcess, 255);
      WaitForSingleObject(process.hProcess, INFINITE);
    }
    DWORD code = 0;
    if (GetExitCodeProcess(process.hProcess, &code)) run.exitCode = static_cast<int>(code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
  }
  for (HANDLE handle : {input, output, error}) {
    if (handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
  }
  return run;
}

#else

int OpenForChild(const std::string& path) {
  return open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
}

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

// The child's standard input: /dev/null, or the read end of a pipe that a
// thread of its own fills with `input` and then closes. The writer ends
// once the child has read everything, or as soon as no read end is left.
int OpenChildInput(const std::string* input, std::thread& writer) {
  if (input == nullptr) return open("/dev/null", O_RDONLY | O_CLOEXEC);
  int ends[2] = {-1, -1};
  if (pipe2(ends, O_CLOEXEC) != 0) return -1;
  writer = std::thread([writeEnd = ends[1], bytes = *input] {
    WriteWhileSomeoneReads(writeEnd, bytes);
    close(writeEnd);
  });
  return ends[0];
}

// Polls instead of blocking so that a hung child is killed at the deadline.
bool WaitWithTimeout(pid_t child, int& status, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (true) {
    const pid_t done = waitpid(child, &status, WNOHANG);
    if (done == child) return true;
    if (done < 0) return false;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

ProgramRun Spawn(const std::string& program, const std::vector<std::string>& arguments,
                 const std::string& outPath, const std::string& errPath,
                 std::chrono::milliseconds timeout, const std::string* standardInput) {
  ProgramRun run;
  // Under the cross builds' emulator, the build's own programs start under
  // it too; the kernel could not run them.
  const std::vector<std::string> command = test::CommandToStart(program, arguments);
  std::vector<char*> argv;
  for (const std::string& word : command) argv.push_back(const_cast<char*>(word.c_str()));
  argv.push_back(nullptr);

  std::thread inputWriter;
  const int input = OpenChildInput(standardInput, inputWriter);
  const int output = OpenForChild(outPath);
  const int error = OpenForChild(errPath);
  // The child reports a failed exec through this pipe; a successful exec
  // closes it (close-on-exec), so the parent reads nothing.
  int execReport[2] = {-1, -1};
  if (input >= 0 && output >= 0 && error >= 0 && pipe2(execReport, O_CLOEXEC) == 0) {
    const pid_t child = fork();
    if (child == 0) {
      // Only async-signal-safe calls between fork and exec.
      if (dup2(input, 0) >= 0 && dup2(output, 1) >= 0 && dup2(error, 2) >= 0) {
        execv(argv[0], argv.data());
      }
      const char failed = 1;
      (void)!write(execReport[1], &failed, 1);
      _exit(127);
    }
    close(execReport[1]);
    execReport[1] = -1;
    char failed = 0;
    const bool execFailed = child > 0 && read(execReport[0], &failed, 1) == 1;
    if (child > 0) {
      run.started = !execFailed;
      int status = 0;
      if (!WaitWithTimeout(child, status, timeout)) {
        run.timedOut = true;
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
      }
      if (WIFEXITED(status)) run.exitCode = WEXITSTATUS(status);
    }
  }
  for (int descriptor : {input, output, error, execReport[0], execReport[1]}) {
    if (descriptor >= 0) close(descriptor);
  }
  if (inputWriter.joinable()) inputWriter.join();
  return run;
}

std::string WithLfLineEnds(std::string text) { return text; }

#endif

ProgramRun RunWithInput(const std::string& program, const std::vector<std::string>& arguments,
                        const std::string& scratchFolder, std::chrono::milliseconds timeout,
                        const std::string& standardOutputPath, const std::string* standardInput) {
  const std::string outPath =
      standardOutputPath.empty() ? scratchFolder + "/child-stdout.txt" : standardOutputPath;
  const std::string errPath = scratchFolder + "/child-stderr.txt";
  ProgramRun run = Spawn(program, arguments, outPath, errPath, timeout, standardInput);
  if (standardOutputPath.empty()) {
    run.standardOutput = WithLfLineEnds(ReadWholeFile(outPath));
    std::remove(outPath.c_str());
  }
  run.standardError = WithLfLineEnds(ReadWholeFile(errPath));
  std::remove(errPath.c_str());
  return run;
}

}  // namespace

ProgramRun RunProgram(const std::string& program, const std::vector<std::string>& arguments,
                      const std::string& scratchFolder, std::chrono::milliseconds timeout,
                      const std::string& standardOutputPath) {
  return RunWithInput(program, arguments, scratchFolder, timeout, standardOutputPath, nullptr);
}

#ifndef _WIN32
ProgramRun RunProgramWithInput(const std::string& program, const std::vector<std::string>& arguments,
                               const std::string& scratchFolder, const std::string& standardInput,
                               std::chrono::milliseconds timeout) {
  return RunWithInput(program, arguments, scratchFolder, timeout, std::string(), &standardInput);
}
#endif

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
