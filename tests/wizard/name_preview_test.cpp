// The name preview over small element files written for each case.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "name_preview.h"
#include "test_files.h"

namespace velorin {
namespace {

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

struct PreviewCase {
  const char* what;
  std::string bytes;
  std::vector<std::string> names;
};

TEST_F(NamePreviewTest, ListsTheNameOfEveryLineAsTheConversionReadsIt) {
  const std::string name47(47, 'N');
  const PreviewCase cases[] = {
      {"the trimmed name of every line, in file order",
       ElementLine("C/1995 O1 Hale-Bopp") + ElementLine("   3I ATLAS  ") + ElementLine("1P/Halley"),
       {"C/1995 O1 Hale-Bopp", "3I ATLAS", "1P/Halley"}},
      {"blank or white lines give empty entries",
       ElementLine("first") + "\n" + std::string(47, ' ') + "2025\n" + "\t \r\n" + ElementLine("last"),
       {"first", "", "", "", "last"}},
      // The NUL ends the line's text at once: its name is empty, and the text
      // behind the NUL never shows. The sanitizer build checks that the empty
      // name is copied without a null pointer.
      {"a line starting with NUL gives an empty entry",
       std::string("\0cach\xE9\n", 7) + std::string("\0\r\n", 3) + ElementLine("apr\xE8s"),
       {"", "", "apr\xE8s"}},
      {"the name stops at column 46", name47 + "XYZ and more\n" + "short\n", {name47, "short"}},
      // A line of exactly 499 characters, then a line of 1000 in three pieces.
      {"long lines are read in pieces of 499 characters",
       std::string(499, 'a') + "\n" + std::string(499, 'b') + std::string(499, 'c') + "dd\n" + "end\n",
       {std::string(47, 'a'), "", std::string(47, 'b'), std::string(47, 'c'), "dd", "end"}},
      {"an empty file adds nothing", "", {}},
      {"a UTF-8 byte-order mark before the first line is no part of its name",
       "\xEF\xBB\xBF" + ElementLine("C/1995 O1 Hale-Bopp") + ElementLine("1P/Halley"),
       {"C/1995 O1 Hale-Bopp", "1P/Halley"}},
  };
  for (const PreviewCase& c : cases) {
    RecordingNames names;
    EXPECT_EQ(ListCometNames(WriteFile("names.txt", c.bytes), names), ReadOutcome::Completed) << c.what;
    EXPECT_EQ(names.names, c.names) << c.what;
  }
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
    ReadOutcome outcome;
    std::vector<std::string> listed;
  } browses[] = {
      {"the first file", first, ReadOutcome::Completed, {"C/1995 O1 Hale-Bopp", "1P/Halley"}},
      {"the same file again", first, ReadOutcome::Completed, {"C/1995 O1 Hale-Bopp", "1P/Halley"}},
      {"a second file", second, ReadOutcome::Completed, {"3I ATLAS"}},
      {"a file that cannot be opened", Folder() + "/missing.txt", ReadOutcome::OpenFailed, {}},
      {"the first file after the failure", first, ReadOutcome::Completed,
       {"C/1995 O1 Hale-Bopp", "1P/Halley"}},
      {"an empty file", WriteFile("empty.txt", ""), ReadOutcome::Completed, {}},
  };
  for (const auto& browse : browses) {
    EXPECT_EQ(ListCometNames(browse.path, list), browse.outcome) << browse.chosen;
    EXPECT_EQ(list.names, browse.listed) << browse.chosen;
  }
}

TEST_F(NamePreviewTest, MissingFileFailsToOpenAndAddsNothing) {
  const std::string path = Folder() + "/no-such-file.txt";
  EXPECT_EQ(ListCometNames(path, list), ReadOutcome::OpenFailed);
  EXPECT_TRUE(list.names.empty());
  EXPECT_EQ(PreviewMessage(ReadOutcome::OpenFailed, path),
            "Erreur de l'ouverture du fichier " + path);
}

#ifndef _WIN32
TEST_F(NamePreviewTest, FolderOpensButCannotBeReadOnPosix) {
  // A folder opens as a stream here, and its first read fails; the names of
  // an earlier listing are gone all the same.
  ASSERT_EQ(ListCometNames(WriteFile("one.txt", ElementLine("1P/Halley")), list),
            ReadOutcome::Completed);
  EXPECT_EQ(ListCometNames(Folder(), list), ReadOutcome::ReadFailed);
  EXPECT_TRUE(list.names.empty());
}
#endif

TEST_F(NamePreviewTest, MessagesOfTheOutcomes) {
  EXPECT_EQ(PreviewMessage(ReadOutcome::Completed, "x.txt"), "");
  const std::string readFailed = PreviewMessage(ReadOutcome::ReadFailed, "C:\\x.txt");
  EXPECT_EQ(readFailed.rfind("Erreur de lecture du fichier C:\\x.txt\n", 0), 0u) << readFailed;
}

TEST_F(NamePreviewTest, SampleFileListsItsThirtyThreeComets) {
  EXPECT_EQ(ListCometNames(test::ProjectDataFile("Soft01Cmt-sample.txt"), list),
            ReadOutcome::Completed);
  ASSERT_EQ(list.names.size(), 33u);
  EXPECT_EQ(list.names.front(), "C/1942 EA Vaisala");
  EXPECT_EQ(list.names.back(), "3I ATLAS");
}

}  // namespace
}  // namespace velorin
