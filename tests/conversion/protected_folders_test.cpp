// Which destinations lie under a Program Files folder, and where Windows
// keeps its VirtualStore copy of a file there, with folders given to the
// check as a system would name them.

#include "protected_folders.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "destination_path.h"

namespace velorin {
namespace {

// `levels` joined with the program's separator, as the system writes paths.
std::string PathOf(const std::vector<std::string>& levels) {
  std::string path;
  for (const std::string& level : levels) {
    if (!path.empty()) path += kPathSeparator;
    path += level;
  }
  return path;
}

ProtectedFolders AnnesSystem() {
  ProtectedFolders folders;
  folders.programFiles = {PathOf({"C:", "Program Files"}), PathOf({"C:", "Program Files (x86)"})};
  folders.virtualStore = PathOf({"C:", "Users", "Anne", "AppData", "Local", "VirtualStore"});
  return folders;
}

TEST(ProtectedFolders, ADestinationUnderProgramFilesIsToldByWholeLevelsWithoutRegardToCase) {
  const ProtectedFolders folders = AnnesSystem();
  struct Case {
    std::vector<std::string> path;
    std::string expected;
  };
  const std::string x86 = PathOf({"C:", "Program Files (x86)"});
  const std::string x64 = PathOf({"C:", "Program Files"});
  const Case cases[] = {
      {{"C:", "Program Files (x86)", "Orbilune"}, x86},
      {{"C:", "Program Files (x86)", "Orbilune", "bases"}, x86},
      {{"c:", "PROGRAM FILES (X86)", "orbilune"}, x86},
      {{"C:", "Program Files (x86)"}, x86},
      {{"C:", "Program Files", "Orbilune"}, x64},
      {{"C:", "Program Files (x86)x", "Orbilune"}, ""},
      {{"C:", "Program Filesx"}, ""},
      {{"C:", "Programmes", "Orbilune"}, ""},
      {{"D:", "Program Files (x86)", "Orbilune"}, ""},
      {{"C:", "Users", "Anne", "Orbilune"}, ""},
      {{"C:"}, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(ProgramFilesFolderOf(PathOf(c.path), folders), c.expected) << PathOf(c.path);
  EXPECT_EQ(ProgramFilesFolderOf(PathOf({"C:", "Program Files", "Orbilune"}), ProtectedFolders()), "");
}

TEST(ProtectedFolders, TheVirtualStoreCopyIsTheSamePathBelowTheUsersVirtualStore) {
  const ProtectedFolders folders = AnnesSystem();
  const std::string record = PathOf({"C:", "Program Files (x86)", "Orbilune", "velorin.bin"});
  EXPECT_EQ(VirtualStoreCopyOf(record, folders),
            PathOf({"C:", "Users", "Anne", "AppData", "Local", "VirtualStore", "Program Files (x86)", "Orbilune",
                    "velorin.bin"}));
  EXPECT_EQ(VirtualStoreCopyOf(PathOf({"C:", "Users", "Anne", "velorin.bin"}), folders), "");
  ProtectedFolders withoutStore = folders;
  withoutStore.virtualStore.clear();
  EXPECT_EQ(VirtualStoreCopyOf(record, withoutStore), "");
  // No copy elsewhere than on a drive.
  ProtectedFolders relative = folders;
  relative.programFiles.push_back("Program Files");
  EXPECT_EQ(VirtualStoreCopyOf(PathOf({"Program Files", "velorin.bin"}), relative), "");
}

#ifdef _WIN32
// The system's own folders: those of every Windows since Vista, which Wine
// has too, and each absolute.
TEST(ProtectedFolders, TheSystemNamesItsProgramFilesAndTheUsersVirtualStore) {
  const ProtectedFolders folders = SystemProtectedFolders();
  ASSERT_FALSE(folders.programFiles.empty());
  for (const std::string& folder : folders.programFiles) {
    EXPECT_EQ(folder.compare(1, 2, ":\\"), 0) << folder;
    EXPECT_NE(folder.back(), '\\') << folder;
  }
  EXPECT_EQ(folders.virtualStore.compare(1, 2, ":\\"), 0) << folders.virtualStore;
  EXPECT_EQ(folders.virtualStore.substr(folders.virtualStore.size() - 13), "\\VirtualStore");
}
#endif

}  // namespace
}  // namespace velorin
