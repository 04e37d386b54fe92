// RecordFileReader on a regular file that changes while it is read: the
// records end where the file was measured, and a file that has become
// shorter or longer by then is a read failure, not a shorter or a cut list.
// The velorin.bin of a destination folder: only a regular file is read.

#include "record_file.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "destination_path.h"
#include "test_files.h"

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace velorin {
namespace {

using test::ScratchFolder;
using test::WriteFileBytes;

// More records than one read of the reader holds, so that it reads the
// file itself again after the change.
constexpr std::size_t kRecords = 100;

std::string RecordsOf(std::size_t count) {
  std::string bytes;
  for (std::size_t i = 0; i < count; ++i) bytes += std::string(kCometRecordSize, static_cast<char>('a' + i % 26));
  return bytes;
}

TEST(RecordFileReader, ReadsAsManyRecordsAsMeasuredAndFailsWhenTheFileChanged) {
  struct Case {
    const char* label;
    std::string after;  // what the file holds once the reader has measured it
    RecordFileStatus status;
  };
  const Case cases[] = {
      {"unchanged", RecordsOf(kRecords), RecordFileStatus::Readable},
      {"shorter", RecordsOf(kRecords / 10), RecordFileStatus::ReadFailed},
      {"one record longer", RecordsOf(kRecords + 1), RecordFileStatus::ReadFailed},
      {"one byte longer", RecordsOf(kRecords) + "x", RecordFileStatus::ReadFailed},
  };
  const ScratchFolder scratch;
  for (const Case& c : cases) {
    for (const bool oneByOne : {true, false}) {
      SCOPED_TRACE(std::string(c.label) + (oneByOne ? ", record by record" : ", many at a time"));
      const std::string path = scratch.File("velorin.bin");
      ASSERT_TRUE(WriteFileBytes(path, RecordsOf(kRecords)));
      RecordFileReader reader(path);
      ASSERT_EQ(reader.Status(), RecordFileStatus::Readable);
      ASSERT_EQ(reader.RecordCount(), kRecords);
      ASSERT_TRUE(WriteFileBytes(path, c.after));

      std::vector<CometRecordBytes> records(kRecords + 10);
      std::size_t read = 0;
      if (oneByOne) {
        while (read < records.size() && reader.Next(records[read])) ++read;
      } else {
        read = reader.ReadRecords(records.data(), records.size());
      }
      EXPECT_EQ(reader.Status(), c.status);
      if (c.status == RecordFileStatus::Readable) {
        EXPECT_EQ(read, kRecords);
        EXPECT_FALSE(reader.Next(records[0])) << "records past the measured end";
        EXPECT_EQ(reader.Status(), RecordFileStatus::Readable);
      } else {
        EXPECT_LE(read, kRecords);
        EXPECT_EQ(reader.ProblemMessage(path), "Erreur de lecture du fichier " + path);
      }
    }
  }
}

// What stands at DEST/velorin.bin, and what the reader of a destination
// folder makes of it: never a wait, never a link followed.
struct DestinationCase {
  const char* label;
  std::function<bool(const std::string& folder, const std::string& recordFile)> make;
  RecordFileStatus status;
  const char* what;  // NotRegularFile: the end of the message
};

const DestinationCase kDestinationCases[] = {
    {"absent", [](const std::string&, const std::string&) { return true; }, RecordFileStatus::Absent, ""},
    {"regular", [](const std::string&, const std::string& file) { return WriteFileBytes(file, RecordsOf(3)); },
     RecordFileStatus::Readable, ""},
    {"folder", [](const std::string&, const std::string& file) { return test::MakeFolder(file); },
     RecordFileStatus::NotRegularFile, "un dossier"},
#ifndef _WIN32
    // The open of a named pipe for reading waits for a writer, for ever.
    {"named pipe", [](const std::string&, const std::string& file) { return mkfifo(file.c_str(), 0600) == 0; },
     RecordFileStatus::NotRegularFile, "un tube nommé"},
    {"link to a record file",
     [](const std::string& folder, const std::string& file) {
       return WriteFileBytes(folder + "/ailleurs.bin", RecordsOf(3)) && symlink("ailleurs.bin", file.c_str()) == 0;
     },
     RecordFileStatus::NotRegularFile, "un lien symbolique"},
    {"link to nothing",
     [](const std::string&, const std::string& file) { return symlink("absent.bin", file.c_str()) == 0; },
     RecordFileStatus::NotRegularFile, "un lien symbolique"},
    {"link to a device", [](const std::string&, const std::string& file) { return symlink("/dev/zero", file.c_str()) == 0; },
     RecordFileStatus::NotRegularFile, "un lien symbolique"},
#endif
};

TEST(RecordFileReader, VelorinBinOfADestinationFolderIsReadOnlyWhenARegularFile) {
  for (const DestinationCase& c : kDestinationCases) {
    SCOPED_TRACE(c.label);
    const ScratchFolder scratch;
    const std::string recordFile = DestinationFilePath(scratch.Path());
    ASSERT_TRUE(c.make(scratch.Path(), recordFile));
    const RecordFileReader reader(InDestinationFolder{}, scratch.Path());
    EXPECT_EQ(reader.Status(), c.status);
    if (c.status == RecordFileStatus::Readable) {
      EXPECT_EQ(reader.RecordCount(), 3u);
    }
    if (c.status == RecordFileStatus::NotRegularFile) {
      EXPECT_EQ(reader.ProblemMessage(recordFile),
                "Le fichier " + recordFile + " n'est pas un fichier ordinaire : c'est " + c.what + ".");
    }
  }
  // A folder that does not exist holds no velorin.bin.
  const ScratchFolder scratch;
  EXPECT_EQ(RecordFileReader(InDestinationFolder{}, scratch.File("absent")).Status(), RecordFileStatus::Absent);
}

}  // namespace
}  // namespace velorin
