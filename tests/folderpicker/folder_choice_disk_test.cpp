// The folder choice check over the real file-system operations of the build
// (access/mkdir natively, _access/MakeSureDirectoryPathExists under Windows),
// in a fresh temporary folder per test.

#include "folder_choice.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "test_files.h"
#ifdef _WIN32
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

}  // namespace
}  // namespace velorin
