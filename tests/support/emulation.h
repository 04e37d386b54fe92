#pragma once

// Whether this test program runs under a processor emulator, and how it
// starts the build's own programs there.
//
// The Linux cross builds (aarch64, s390x, i686) run their tests under qemu's
// user-mode emulation, which passes system calls to the host kernel: files,
// folders, processes and signals behave as natively, but a few things a test
// may rely on do not (see the README's "Tests"). A test that meets one of
// those skips itself, with the reason in its output:
//
//   TEST(Something, NeedsTheRealThing) {
//     VELORIN_SKIP_UNDER_EMULATOR("qemu-user does not emulate <what>");
//     ...
//   }
//
// A test that starts one of the build's programs itself (fork and exec, not
// through tests/tools/run_program.h) takes its argument vector from
// CommandToStart, so that the program runs under the emulator as the test
// does; it names the program by its path in the build (ConverterPath(), a
// path given by CMake), never /proc/self/exe, which the emulator shows as the
// emulated program and the kernel cannot run. The Windows build's tests run under Wine, which is no processor
// emulator and not counted here (test _WIN32 for it).

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace velorin::test {

// True when this test program is built to run under a user-mode processor
// emulator (the Linux cross builds: CMAKE_CROSSCOMPILING_EMULATOR); false
// natively and in the Windows build. Never throws.
bool RunningUnderEmulator() noexcept;

// The emulator for messages, e.g. "qemu-i386"; empty when there is none.
std::string EmulatorName();

// The argument vector that starts `program` with `arguments`: `program`
// first, or, when the test runs under an emulator and `program` is a program
// for the same processor as this test program (one of the build's own), the
// emulator's command (its absolute path first) followed by `program`.
// Programs of the host (python3, /bin/sh) and scripts start as they are. The
// first word is always a path for execv (no PATH search). It reads files and
// allocates: call it before fork, not in the child.
std::vector<std::string> CommandToStart(const std::string& program,
                                        const std::vector<std::string>& arguments);

}  // namespace velorin::test

// Skips the current test when it runs under an emulator, printing the
// emulator's name and `reason` (which says what the emulator lacks). Only in
// a test body or a fixture's SetUp: it returns from the function.
#define VELORIN_SKIP_UNDER_EMULATOR(reason)          \
  if (!::velorin::test::RunningUnderEmulator()) {    \
  } else                                             \
    GTEST_SKIP() << "skipped under " << ::velorin::test::EmulatorName() << ": " << (reason)
