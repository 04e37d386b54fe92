// The question before a source that is not a Skymap file, and what it says
// of the velorin.bin that Yes would replace, over folders made for each case.
#include "source_question.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#ifndef _WIN32
#include <unistd.h>
#endif

#include "destination_path.h"
#include "test_files.h"

namespace velorin {
namespace {

#ifdef _WIN32
// The accented letters are separate literals so that a hex escape ends where its literal ends: a
// letter such as "e" written straight after \xE9 would otherwise be read as part of the escape.
#define E_ACUTE "\xE9"
#define A_GRAVE "\xE0"
#define E_CIRC "\xEA"
#else
#define E_ACUTE "\xC3\xA9"
#define A_GRAVE "\xC3\xA0"
#define E_CIRC "\xC3\xAA"
#endif

// Whole records count and a remainder is dropped: 33 * 129 + 5 = 4262 bytes give 33, and 18 bytes
// give 0.
constexpr std::size_t kRecord = 129;

struct DestinationCase {
  const char* holds;
  // Without a value no file is written, while 0 writes an empty one.
  std::optional<std::size_t> fileBytes;  // velorin.bin as a file of this size
  bool folderNamedVelorinBin;
  // No value means there is no regular file to replace; 0 means there is one without a full
  // record.
  std::optional<std::uint64_t> records;
};

TEST(SourceQuestion, CountsTheRecordsOfARegularVelorinBinOnly) {
  const DestinationCase cases[] = {
      {"no velorin.bin", std::nullopt, false, std::nullopt},
      {"an empty velorin.bin", 0, false, 0},
      {"one record", kRecord, false, 1},
      {"33 records and a partial one", 33 * kRecord + 5, false, 33},
      {"less than one record", 18, false, 0},
      {"a folder named velorin.bin", std::nullopt, true, std::nullopt},
  };
  for (const DestinationCase& c : cases) {
    // A new folder for each case, so that no file or folder of an earlier case is counted.
    const test::ScratchFolder scratch;
    const std::string target = DestinationFilePath(scratch.Path());
    // This tests whether a size is given, not whether it is nonzero, so the empty file is still
    // created.
    if (c.fileBytes) {
      ASSERT_TRUE(test::WriteFileBytes(target, std::string(*c.fileBytes, 'x')));
    }
    if (c.folderNamedVelorinBin) {
      ASSERT_TRUE(test::MakeFolder(target));
    }
    EXPECT_EQ(RecordsToBeReplaced(scratch.Path()), c.records) << c.holds;
    // The folder as the picker gives it, with its final separator.
    EXPECT_EQ(RecordsToBeReplaced(scratch.Path() + kPathSeparator), c.records) << c.holds;
  }
  // A missing destination folder gives the same answer as a folder without velorin.bin, not a
  // count of 0.
  const test::ScratchFolder scratch;
  EXPECT_EQ(RecordsToBeReplaced(scratch.File("absent")), std::nullopt) << "a missing folder";
}

#ifndef _WIN32
TEST(SourceQuestion, VelorinBinAsALinkCountsTheRecordsOfWhatItNames) {
  const test::ScratchFolder scratch;
  ASSERT_TRUE(test::WriteFileBytes(scratch.File("records"), std::string(2 * kRecord, 'x')));
  // The count comes from the file behind the link: 258 bytes at 129 each are 2 records.
  ASSERT_EQ(symlink(scratch.File("records").c_str(), DestinationFilePath(scratch.Path()).c_str()),
            0);
  EXPECT_EQ(RecordsToBeReplaced(scratch.Path()), 2u);

  const test::ScratchFolder dangling;
  // The link itself exists here but its target does not, so the answer is no value rather than 0.
  ASSERT_EQ(symlink(dangling.File("gone").c_str(), DestinationFilePath(dangling.Path()).c_str()),
            0);
  EXPECT_EQ(RecordsToBeReplaced(dangling.Path()), std::nullopt);
}
#endif

TEST(SourceQuestion, SaysWhatYesReplacesWhenThereIsAVelorinBin) {
  // The opening sentence comes from NotSkymapMessage, so this test pins what the question adds to
  // it and not its wording.
  const std::string page = NotSkymapMessage("Soft01Cmt.txt", SourceLayout::Html);
  const std::string ask =
      "\n\nConstruire quand m" E_CIRC "me velorin.bin " A_GRAVE " partir de ce fichier ?";
  const std::string holds =
      "\n\nLe dossier de destination contient d" E_ACUTE "j" A_GRAVE " un fichier velorin.bin (";
  const std::string replaces = ") ; Oui le remplacera.";
  // Without a count the whole sentence about the existing file is left out. With one, 0 and 1 take
  // the singular and larger counts the plural.
  const struct {
    std::optional<std::uint64_t> records;
    std::string expected;
  } cases[] = {
      {std::nullopt, page + ask},
      {0, page + holds + "0 enregistrement" + replaces + ask},
      {1, page + holds + "1 enregistrement" + replaces + ask},
      {33, page + holds + "33 enregistrements" + replaces + ask},
      {2097152, page + holds + "2097152 enregistrements" + replaces + ask},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(NotSkymapQuestion("Soft01Cmt.txt", SourceLayout::Html, c.records), c.expected);
  }
}

}  // namespace
}  // namespace velorin
