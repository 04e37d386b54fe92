// The name preview over small element files written for each case.

#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "name_preview.h"
#include "test_files.h"

namespace velorin {
namespace {

using ::testing::ElementsAre;

class RecordingNames final : public NameListSink {
 public:
  void RemoveAll() noexcept override { names.clear(); }
  void AddName(const char* name) noexcept override { names.emplace_back(name); }
  std::vector<std::string> names;
};

class NamePreviewTest : public ::testing::Test {
 protected:
  // Writes `bytes` as they stand (binary) and returns the file's path.
  std::string WriteFile(const std::string& name, const std::string& bytes) {
    const std::string path = m_folder.File(name);
    EXPECT_TRUE(test::WriteFileBytes(path, bytes)) << path;
    return path;
  }

  std::string Folder() const { return m_folder.Path(); }

  RecordingNames list;

 private:
  test::ScratchFolder m_folder;
};

// A line of the Skymap layout with `name` in columns 0-46.
std::string ElementLine(const std::string& name) {
  std::string line = name;
  line.resize(47, ' ');
  return line + "2025 10 29.4800  1.356000       6.138000  128.0100  322.1600  175.1100  10.0  4.0\n";
}

TEST_F(NamePreviewTest, ListsTheTrimmedNameOfEveryLineInFileOrder) {
  const std::string path =
      WriteFile("names.txt", ElementLine("C/1995 O1 Hale-Bopp") + ElementLine("   3I ATLAS  ") +
                                 ElementLine("1P/Halley"));
  EXPECT_EQ(ListCometNames(path, list), PreviewOutcome::Completed);
  EXPECT_THAT(list.names, ElementsAre("C/1995 O1 Hale-Bopp", "3I ATLAS", "1P/Halley"));
}

TEST_F(NamePreviewTest, BlankOrWhiteLinesGiveEmptyEntries) {
  const std::string path = WriteFile(
      "blank.txt", ElementLine("first") + "\n" + std::string(47, ' ') + "2025\n" + "\t \r\n" +
                       ElementLine("last"));
  EXPECT_EQ(ListCometNames(path, list), PreviewOutcome::Completed);
  EXPECT_THAT(list.names, ElementsAre("first", "", "", "", "last"));
}

TEST_F(NamePreviewTest, LineStartingWithNulGivesAnEmptyEntry) {
  // The NUL ends the line's text at once: its name is empty, and the text
  // behind the NUL never shows. The sanitizer build checks that the empty
  // name is copied without a null pointer.
  const std::string path = WriteFile(
      "debut-nul.txt", std::string("\0cach\xE9\n", 7) + std::string("\0\r\n", 3) + ElementLine("apr\xE8s"));
  EXPECT_EQ(ListCometNames(path, list), PreviewOutcome::Completed);
  EXPECT_THAT(list.names, ElementsAre("", "", "apr\xE8s"));
}

TEST_F(NamePreviewTest, NameStopsAtColumn46) {
  const std::string name47(47, 'N');
  const std::string path = WriteFile("wide.txt", name47 + "XYZ and more\n" + "short\n");
  EXPECT_EQ(ListCometNames(path, list), PreviewOutcome::Completed);
  EXPECT_THAT(list.names, ElementsAre(name47, "short"));
}

TEST_F(NamePreviewTest, LongLinesAreReadInPiecesOf499Characters) {
  // A line of exactly 499 characters, then a line of 1000 in three pieces.
  const std::string path =
      WriteFile("long.txt", std::string(499, 'a') + "\n" + std::string(499, 'b') +
                                std::string(499, 'c') + "dd\n" + "end\n");
  EXPECT_EQ(ListCometNames(path, list), PreviewOutcome::Completed);
  EXPECT_THAT(list.names, ElementsAre(std::string(47, 'a'), "", std::string(47, 'b'),
                                      std::string(47, 'c'), "dd", "end"));
}

// Each listing replaces the one before: the list shows the chosen file only,
// and none when the chosen file cannot be read.
TEST_F(NamePreviewTest, EachListingReplacesTheNamesOfTheOneBefore) {
  const std::string first =
      WriteFile("first.txt", ElementLine("C/1995 O1 Hale-Bopp") + ElementLine("1P/Halley"));
  const std::string second = WriteFile("second.txt", ElementLine("3I ATLAS"));
  const struct {
    const char* chosen;
    std::string path;
    PreviewOutcome outcome;
    std::vector<std::string> listed;
  } browses[] = {
      {"the first file", first, PreviewOutcome::Completed, {"C/1995 O1 Hale-Bopp", "1P/Halley"}},
      {"the same file again", first, PreviewOutcome::Completed, {"C/1995 O1 Hale-Bopp", "1P/Halley"}},
      {"a second file", second, PreviewOutcome::Completed, {"3I ATLAS"}},
      {"a file that cannot be opened", Folder() + "/missing.txt", PreviewOutcome::OpenFailed, {}},
      {"the first file after the failure", first, PreviewOutcome::Completed,
       {"C/1995 O1 Hale-Bopp", "1P/Halley"}},
      {"an empty file", WriteFile("empty.txt", ""), PreviewOutcome::Completed, {}},
  };
  for (const auto& browse : browses) {
    EXPECT_EQ(ListCometNames(browse.path, list), browse.outcome) << browse.chosen;
    EXPECT_EQ(list.names, browse.listed) << browse.chosen;
  }
}

TEST_F(NamePreviewTest, EmptyFileAddsNothing) {
  EXPECT_EQ(ListCometNames(WriteFile("empty.txt", ""), list), PreviewOutcome::Completed);
  EXPECT_TRUE(list.names.empty());
}

TEST_F(NamePreviewTest, MissingFileFailsToOpenAndAddsNothing) {
  const std::string path = Folder() + "/no-such-file.txt";
  EXPECT_EQ(ListCometNames(path, list), PreviewOutcome::OpenFailed);
  EXPECT_TRUE(list.names.empty());
  EXPECT_EQ(PreviewMessage(PreviewOutcome::OpenFailed, path),
            "Erreur de l'ouverture du fichier " + path);
}

#ifndef _WIN32
TEST_F(NamePreviewTest, FolderOpensButCannotBeReadOnPosix) {
  // A folder opens as a stream here, and its first read fails; the names of
  // an earlier listing are gone all the same.
  ASSERT_EQ(ListCometNames(WriteFile("one.txt", ElementLine("1P/Halley")), list),
            PreviewOutcome::Completed);
  EXPECT_EQ(ListCometNames(Folder(), list), PreviewOutcome::ReadFailed);
  EXPECT_TRUE(list.names.empty());
}
#endif

TEST_F(NamePreviewTest, MessagesOfTheOutcomes) {
  EXPECT_EQ(PreviewMessage(PreviewOutcome::Completed, "x.txt"), "");
  const std::string readFailed = PreviewMessage(PreviewOutcome::ReadFailed, "C:\\x.txt");
  EXPECT_EQ(readFailed.rfind("Erreur de lecture du fichier C:\\x.txt\n", 0), 0u) << readFailed;
}

TEST_F(NamePreviewTest, SampleFileListsItsThirtyThreeComets) {
  EXPECT_EQ(ListCometNames(test::ProjectDataFile("Soft01Cmt-sample.txt"), list),
            PreviewOutcome::Completed);
  ASSERT_EQ(list.names.size(), 33u);
  EXPECT_EQ(list.names.front(), "C/1942 EA Vaisala");
  EXPECT_EQ(list.names.back(), "3I ATLAS");
}

}  // namespace
}  // namespace velorin
