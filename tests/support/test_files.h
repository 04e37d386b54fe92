#pragma once

// Files and folders for the tests, with paths as the program holds them:
// UTF-8 (through the W functions in the Windows build; natively the file
// system's bytes), so names in any script behave in the tests as they do in
// the program. None of these throws other than std::bad_alloc.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

namespace velorin::test {

// `folder` and `name` joined with the program's one separator (see
// kPathSeparator): '\' in the Windows build, '/' natively.
std::string JoinPath(const std::string& folder, const std::string& name);

// A new empty folder of its own under the system's temporary folder, removed
// with everything in it when the object goes. A name already taken (another
// test program, a folder left by a killed run) is skipped, never reused. When
// no folder can be made the current test fails and Path() is empty.
class ScratchFolder {
 public:
  ScratchFolder();
  ~ScratchFolder();
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  // The folder, without a final separator.
  const std::string& Path() const { return m_path; }
  // `name` (which may hold further separators) inside the folder.
  std::string File(const std::string& name) const { return JoinPath(m_path, name); }

 private:
  std::string m_path;
};

// Writes `bytes` as they stand (binary), replacing any file of that name.
// False when the file cannot be opened, written or closed.
bool WriteFileBytes(const std::string& path, std::string_view bytes);

// The whole content of the file (binary); nothing when it cannot be opened or
// a read fails.
std::optional<std::string> ReadFileBytes(const std::string& path);

// Creates one folder level (its parent must exist) with the permissions any
// folder the user makes gets (0777 less the umask natively). False when it
// cannot be made, also when it exists already.
bool MakeFolder(const std::string& path);

// The names in `folder` without "." and "..", sorted bytewise. When the
// folder cannot be opened or a read of it fails, the current test fails
// (with the folder and the system's reason) and the names read until then
// are returned.
std::vector<std::string> FolderEntries(const std::string& folder);

// A folder `name` made in `scratch` that holds a velorin.bin of `bytes`, as a
// conversion into it finds the file of an earlier one. The current test
// fails when the folder or the file cannot be made.
std::string FolderWithRecordFile(const ScratchFolder& scratch, const std::string& name,
                                 std::string_view bytes);

// Success when `folder` holds a velorin.bin of `bytes` and nothing else, as
// a conversion must leave it; else a failure that says what is there.
::testing::AssertionResult HoldsOnlyTheRecordFile(const std::string& folder, std::string_view bytes);

#ifdef _WIN32
// Under Wine as root: runs Linux's chattr with `change` ("+i", "-a", ...) on
// `path` (UTF-8), so that the file system refuses what the security of a
// real Windows would refuse (Wine keeps no access lists and root passes
// every permission): "+i" makes a file or a folder unchangeable, "+a" a
// folder that takes new entries but lets none go or be renamed. False when
// that cannot be done (a real Windows, not root, no chattr), and the test
// should then be skipped.
bool ChangeLinuxAttributes(const std::string& path, const std::string& change);
#endif

// The project's files, as paths this test program can open (drive Z: under
// Wine).
std::string ProjectDataFile(const std::string& name);  // data/
std::string TestDataFile(const std::string& name);     // tests/data/

// The IEEE-754 bits of `value`, for comparing doubles exactly (tells 0.0 from
// -0.0, and a NaN equals itself).
std::uint64_t DoubleBits(double value) noexcept;

}  // namespace velorin::test
