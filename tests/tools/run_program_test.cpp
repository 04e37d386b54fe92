// How the tests start child processes: the build's own programs under the
// cross builds' emulator (every test of the converter binary shows that), the
// host's programs as they are.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "emulation.h"
#include "run_program.h"
#include "test_files.h"

namespace velorin::testing {
namespace {

using test::CommandToStart;

#ifndef _WIN32
// A host program under the emulator of another processor would not start.
TEST(ChildProcesses, HostProgramsStartAsTheyAre) {
  EXPECT_EQ(CommandToStart("/bin/sh", {"-c", "exit 3"}),
            (std::vector<std::string>{"/bin/sh", "-c", "exit 3"}));
  const test::ScratchFolder scratch;
  const ProgramRun run = RunProgram("/bin/sh", {"-c", "echo host; exit 3"}, scratch.Path());
  EXPECT_TRUE(run.started);
  EXPECT_EQ(run.exitCode, 3) << run.standardError;
  EXPECT_EQ(run.standardOutput, "host\n");
}
#endif

}  // namespace
}  // namespace velorin::testing
