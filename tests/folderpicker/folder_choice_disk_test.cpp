// The folder choice check over the real file-system operations of the build
// (access/mkdir natively, GetFileAttributesW/CreateDirectoryW under
// Windows), in a fresh temporary folder per test.

#include "folder_choice.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "test_files.h"
#ifdef _WIN32
#include <windows.h>

#include "windows_folder_operations.h"
#else
#include "posix_folder_operations.h"
#endif

namespace velorin {
namespace {

namespace fs = std::filesystem;

constexpr int kAnswerNo = 7;  // IDNO

#ifdef _WIN32
using PlatformOperations = WindowsFolderOperations;
#else
using PlatformOperations = PosixFolderOperations;
#endif

// The platform's operations with a scripted answer to the question box; the
// types of the boxes shown are recorded.
class AnsweringOperations final : public PlatformOperations {
 public:
#ifndef _WIN32
  explicit AnsweringOperations(const std::string& root) : PlatformOperations(root) {}
#endif
  int ShowMessage(const std::string& /*text*/, unsigned type) noexcept override {
    boxes.push_back(type);
    return type == kBoxQuestionYesNo ? answer : 1;
  }
  int answer = kAnswerNo;
  std::vector<unsigned> boxes;
};

// Relative names below use backslashes, as the picker's paths do.
class FolderChoiceOnDisk : public ::testing::Test {
 protected:
  FolderChoiceOnDisk()
#ifndef _WIN32
      : m_operations(m_folder.Path())
#endif
  {
  }

  // The path as the user would type it into the picker.
  std::string Typed(const std::string& relative) const {
#ifdef _WIN32
    return m_folder.Path() + "\\" + relative;
#else
    return relative;  // PosixFolderOperations puts it under the root
#endif
  }

  std::string OnDisk(std::string relative) const {
#ifndef _WIN32
    for (char& c : relative) {
      if (c == '\\') c = '/';
    }
#endif
    return m_folder.File(relative);
  }

  void MakeFile(const std::string& relative) const {
    ASSERT_TRUE(test::WriteFileBytes(OnDisk(relative), "x")) << OnDisk(relative);
  }

  void MakeFolder(const std::string& relative) const {
    ASSERT_TRUE(test::MakeFolder(OnDisk(relative))) << OnDisk(relative);
  }

  std::optional<std::string> Check(const std::string& relative, int answer) {
    m_operations.answer = answer;
    return CheckFolderChoice(Typed(relative), [] { return std::string(); }, m_operations);
  }

  std::vector<unsigned> Boxes() const { return m_operations.boxes; }

 private:
  test::ScratchFolder m_folder;
  AnsweringOperations m_operations;
};

TEST_F(FolderChoiceOnDisk, NestedMissingLevelsCreatedOnYes) {
  EXPECT_EQ(Check("new\\level\\leaf", kAnswerYes), Typed("new\\level\\leaf\\"));
  EXPECT_TRUE(fs::is_directory(OnDisk("new\\level\\leaf")));
  EXPECT_EQ(Boxes(), std::vector<unsigned>{kBoxQuestionYesNo});
}

TEST_F(FolderChoiceOnDisk, NoCreatesNothing) {
  EXPECT_EQ(Check("new\\leaf\\", kAnswerNo), std::nullopt);
  EXPECT_FALSE(fs::exists(OnDisk("new")));
  EXPECT_EQ(Boxes(), std::vector<unsigned>{kBoxQuestionYesNo});
}

TEST_F(FolderChoiceOnDisk, ExistingFolderAcceptedWithoutQuestion) {
  MakeFolder("there");
  EXPECT_EQ(Check("there\\", kAnswerNo), Typed("there\\"));
  EXPECT_TRUE(Boxes().empty());
}

TEST_F(FolderChoiceOnDisk, ExistingFileAcceptedAsFolder) {
  MakeFile("file.txt");
  EXPECT_EQ(Check("file.txt", kAnswerNo), Typed("file.txt\\"));
  EXPECT_TRUE(Boxes().empty());
  EXPECT_TRUE(fs::is_regular_file(OnDisk("file.txt")));
}

TEST_F(FolderChoiceOnDisk, CreationBlockedByAFileIsReported) {
  MakeFile("file.txt");
  EXPECT_EQ(Check("file.txt\\sub", kAnswerYes), std::nullopt);
  EXPECT_EQ(Boxes(), (std::vector<unsigned>{kBoxQuestionYesNo, kBoxOk}));
  EXPECT_TRUE(fs::is_regular_file(OnDisk("file.txt")));
}

#ifdef _WIN32
// Names in scripts that no one code page holds are tested and created as
// typed: no look-alike ("L" for "Ł") and no "?" is ever made. The second
// byte of 表 in Shift-JIS is a backslash; in UTF-8 it is none, so the path
// has exactly its three levels in a Japanese session too.
TEST_F(FolderChoiceOnDisk, LevelsInAnyScriptAreCreatedAsTyped) {
  const std::string levels = u8"\u0141\u00F3d\u017A\\\u0414\u043E\u043C\\\u8868\u65E5";
  EXPECT_EQ(Check(levels, kAnswerYes), Typed(levels + "\\"));
  EXPECT_TRUE(fs::is_directory(fs::u8path(OnDisk(levels))));
  EXPECT_EQ(test::FolderEntries(OnDisk("")), std::vector<std::string>{u8"\u0141\u00F3d\u017A"});
  EXPECT_EQ(test::FolderEntries(OnDisk(u8"\u0141\u00F3d\u017A\\\u0414\u043E\u043C")),
            std::vector<std::string>{u8"\u8868\u65E5"});
}

// A relative path is created relative to the current folder, as
// MakeSureDirectoryPathExists made it, on the current drive or on a drive
// named without a separator ("C:level").
TEST(FolderChoiceRelative, RelativePathsAreCreatedInTheCurrentFolder) {
  const test::ScratchFolder scratch;
  wchar_t saved[MAX_PATH] = {};
  ASSERT_GT(GetCurrentDirectoryW(MAX_PATH, saved), 0u);
  std::wstring here;
  for (const char c : scratch.Path()) here += static_cast<wchar_t>(c);  // ASCII
  ASSERT_TRUE(SetCurrentDirectoryW(here.c_str()));
  AnsweringOperations operations;
  operations.answer = kAnswerYes;
  const std::string drive = scratch.Path().substr(0, 2);
  const auto accepted = CheckFolderChoice("relatif\\un\\deux", [] { return std::string(); }, operations);
  const auto onDrive = CheckFolderChoice(drive + "lecteur\\trois", [] { return std::string(); }, operations);
  SetCurrentDirectoryW(saved);
  EXPECT_EQ(accepted, std::optional<std::string>("relatif\\un\\deux\\"));
  EXPECT_EQ(onDrive, std::optional<std::string>(drive + "lecteur\\trois\\"));
  EXPECT_TRUE(fs::is_directory(scratch.File("relatif\\un\\deux")));
  EXPECT_TRUE(fs::is_directory(scratch.File("lecteur\\trois")));
}
#endif

}  // namespace
}  // namespace velorin
