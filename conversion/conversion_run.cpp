#include "conversion_run.h"

#include <memory>
#include <new>

#include "file_steps.h"
#include "line_reader.h"
#include "protected_folders.h"
#include "record_builder.h"
#include "system_file_steps.h"

namespace velorin {

namespace {

// Records are built straight into a block and handed to the file this many
// at a time, so that writing hundreds of megabytes takes few system calls
// (about 1 MiB, as the line reader's reads: measured a little faster than
// 516 KiB and 2 MiB; 8 MiB is much slower, the block no longer stays in the
// processor's caches between its building and its write).
constexpr std::size_t kRecordsPerBlock = 8192;
constexpr std::size_t kBlockSize = kRecordsPerBlock * kCometRecordSize;
// Without memory for a block, the records go out in much smaller ones.
constexpr std::size_t kSmallBlockSize = 32 * kCometRecordSize;

// The records of a run on their way to the new file, a block at a time.
class RecordWriter {
 public:
  explicit RecordWriter(FileSteps& steps) noexcept
      : m_steps(steps), m_block(new (std::nothrow) unsigned char[kBlockSize]) {
    m_bytes = m_block ? m_block.get() : m_smallBlock;
    m_capacity = m_block ? kBlockSize : kSmallBlockSize;
  }
  RecordWriter(const RecordWriter&) = delete;
  RecordWriter& operator=(const RecordWriter&) = delete;

  // Adds the record of `line`, writing the block first when it is full.
  // Returns the record's bytes, valid until the next call, or null when
  // the write failed.
  const unsigned char* WriteRecordOf(std::string_view line, SystemErrorCode& error) noexcept {
    if (m_used == m_capacity && !WriteBlock(error)) return nullptr;
    unsigned char* const record = m_bytes + m_used;
    m_builder.BuildBytes(line, record);
    m_used += kCometRecordSize;
    return record;
  }

  // Writes the records not yet written.
  bool WriteBlock(SystemErrorCode& error) noexcept {
    const std::size_t used = m_used;
    m_used = 0;
    if (used == 0) return true;
    if (!m_steps.Write(m_bytes, used, error)) return false;
    m_recordsWritten += used / kCometRecordSize;
    return true;
  }

  std::uint64_t RecordsWritten() const noexcept { return m_recordsWritten; }

 private:
  FileSteps& m_steps;
  CometRecordBuilder m_builder;
  std::unique_ptr<unsigned char[]> m_block;
  unsigned char m_smallBlock[kSmallBlockSize];
  unsigned char* m_bytes;
  std::size_t m_capacity;
  std::size_t m_used = 0;
  std::uint64_t m_recordsWritten = 0;
};

bool StopRequested(const std::atomic<bool>* stopRequested) noexcept {
  return stopRequested != nullptr && stopRequested->load(std::memory_order_relaxed);
}

}  // namespace

ConversionResult ConvertElementFileWith(FileSteps& steps, const std::string& sourcePath,
                                        const std::string& destinationFolder,
                                        ConversionReport& report,
                                        const std::atomic<bool>* stopRequested,
                                        ConversionObserver* observer) noexcept {
  report = ConversionReport();
  FileHandle source = steps.OpenSource(sourcePath);
  if (!source) return ConversionResult::SourceOpenFailed;

  RecordWriter output(steps);
  // Every outcome past this point ends here: the new file is closed, and
  // removed unless it has become velorin.bin.
  const auto finish = [&](ConversionResult result) noexcept {
    report.recordsWritten = output.RecordsWritten();
    // A file that stays behind is named in the report; the outcome stays.
    steps.Close(report.leftoverPath, report.leftoverError);
    const bool failed = result != ConversionResult::Completed &&
                        result != ConversionResult::FolderFlushFailed;
    // A signal also breaks off a read that waits for input.
    return failed && StopRequested(stopRequested) ? ConversionResult::Interrupted : result;
  };

  if (!steps.CreateNew(DestinationFilePath(destinationFolder), report.previousFileExisted,
                       report.error)) {
    return finish(ConversionResult::DestinationCreateFailed);
  }
  LineReader reader(source.get());
  std::string_view line;
  while (reader.ReadLine(line)) {
    if (StopRequested(stopRequested)) return finish(ConversionResult::Interrupted);
    const unsigned char* record = output.WriteRecordOf(line, report.error);
    if (record == nullptr) return finish(ConversionResult::DestinationWriteFailed);
    if (observer != nullptr) observer->OnRecord(line, record);
  }
  // Records of a source read only in part must not replace a complete file.
  if (reader.ReadFailed()) {
    report.error = reader.ReadError();
    return finish(ConversionResult::SourceReadFailed);
  }
  // Before the flush: records that will not be used need not reach the disk.
  if (observer != nullptr && !observer->AcceptRecords()) {
    return finish(ConversionResult::Declined);
  }
  // The source first: Windows cannot replace a file that is still open, and
  // the source may be velorin.bin itself.
  steps.CloseSource(source);
  if (!output.WriteBlock(report.error) || !steps.FlushToDisk(report.error)) {
    return finish(ConversionResult::DestinationWriteFailed);
  }
  // The last moment to stop: from here on velorin.bin is replaced.
  if (StopRequested(stopRequested)) return finish(ConversionResult::Interrupted);
  if (!steps.PutInPlace(report.error)) {
    report.obstacle = steps.Obstacle();
    return finish(ConversionResult::DestinationWriteFailed);
  }
  if (!steps.FlushFolder(report.error)) return finish(ConversionResult::FolderFlushFailed);
  return finish(ConversionResult::Completed);
}

ConversionResult ConvertElementFile(const std::string& sourcePath,
                                    const std::string& destinationFolder, ConversionReport* report,
                                    const std::atomic<bool>* stopRequested,
                                    ConversionObserver* observer) noexcept {
  SystemFileSteps steps;
  ConversionReport ignored;
  ConversionReport& told = report != nullptr ? *report : ignored;
  const ConversionResult result =
      ConvertElementFileWith(steps, sourcePath, destinationFolder, told, stopRequested, observer);
  const bool refused = result == ConversionResult::DestinationCreateFailed ||
                       result == ConversionResult::DestinationWriteFailed;
  const ReplacementObstacle::Kind obstacle = told.obstacle.kind;
  if (report != nullptr && refused && MeansAccessDenied(told.error) &&
      (obstacle == ReplacementObstacle::Kind::None || obstacle == ReplacementObstacle::Kind::Protected)) {
    told.programFilesFolder =
        ProgramFilesFolderOf(AbsolutePath(destinationFolder), SystemProtectedFolders());
  }
  if (report != nullptr && result == ConversionResult::Completed) {
    told.virtualStoreCopy = ExistingVirtualStoreCopy(DestinationFilePath(destinationFolder));
  }
  return result;
}

}  // namespace velorin
