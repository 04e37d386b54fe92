#include "emulation.h"

#include <array>
#include <cstdio>
#include <optional>

namespace velorin::test {

namespace {

// The emulator's command words, from CMAKE_CROSSCOMPILING_EMULATOR (see
// cmake/VelorinTesting.cmake); none natively and in the Windows build.
std::vector<std::string> EmulatorCommand() {
#ifdef VELORIN_TEST_EMULATOR
  return {VELORIN_TEST_EMULATOR};
#else
  return {};
#endif
}

#ifndef _WIN32
// What tells apart the programs of two processors: the ELF class, byte
// order and machine fields of the file's header (bytes 4, 5, 18 and 19).
using MachineId = std::array<unsigned char, 4>;

std::optional<MachineId> ElfMachineOf(const std::string& path) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return std::nullopt;
  unsigned char header[20] = {};
  const bool complete = std::fread(header, 1, sizeof header, file) == sizeof header;
  std::fclose(file);  // read only: nothing to lose on close
  if (!complete || header[0] != 0x7f || header[1] != 'E' || header[2] != 'L' || header[3] != 'F') {
    return std::nullopt;
  }
  return MachineId{header[4], header[5], header[18], header[19]};
}

// Under qemu-user /proc/self/exe is the emulated program, not qemu.
bool IsProgramOfThisBuild(const std::string& program) {
  const std::optional<MachineId> machine = ElfMachineOf(program);
  if (!machine) return false;  // a script, or nothing to start at all
  const std::optional<MachineId> ours = ElfMachineOf("/proc/self/exe");
  return !ours || *machine == *ours;
}
#endif

}  // namespace

bool RunningUnderEmulator() noexcept {
#ifdef VELORIN_TEST_EMULATOR
  return true;
#else
  return false;
#endif
}

std::string EmulatorName() {
  const std::vector<std::string> command = EmulatorCommand();
  if (command.empty()) return std::string();
  const std::string& program = command.front();
  return program.substr(program.find_last_of('/') + 1);
}

std::vector<std::string> CommandToStart(const std::string& program,
                                        const std::vector<std::string>& arguments) {
  std::vector<std::string> command;
#ifndef _WIN32
  if (RunningUnderEmulator() && IsProgramOfThisBuild(program)) command = EmulatorCommand();
#endif
  command.push_back(program);
  command.insert(command.end(), arguments.begin(), arguments.end());
  return command;
}

}  // namespace velorin::test
