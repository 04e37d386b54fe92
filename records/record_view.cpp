#include "record_view.h"

#include <memory>
#include <new>

#include "record_file.h"

namespace velorin {

namespace {

// Records read at a time: one read for many records (a regular file's
// records all come at once; a pipe's as they have come).
constexpr std::size_t kRecordsPerRead = 512;

}  // namespace

ViewOutcome ShowRecordFile(const std::string& path, RecordView& view, TextOutput& output,
                           std::string& problem) noexcept {
  try {
    RecordFileReader reader(path);
    // A view of a file that is not a record file would look plausible and
    // mean nothing.
    if (reader.Status() != RecordFileStatus::Readable) {
      problem = reader.ProblemMessage(path);
      return ViewOutcome::FileProblem;
    }
    if (!view.Begin(output)) return ViewOutcome::OutputFailed;
    const std::unique_ptr<CometRecordBytes[]> records(new CometRecordBytes[kRecordsPerRead]);
    std::uint64_t index = 0;
    while (const std::size_t count = reader.ReadRecords(records.get(), kRecordsPerRead)) {
      for (std::size_t i = 0; i < count; ++i, ++index) {
        if (!view.Record(index, records[i], output)) return ViewOutcome::OutputFailed;
      }
    }
    if (reader.Status() != RecordFileStatus::Readable) {
      problem = reader.ProblemMessage(path);
      // The file's problem is what the user must learn; a failed output
      // shows in the end all the same.
      (void)view.Cut(output);
      return ViewOutcome::FileProblem;
    }
    return view.End(output) ? ViewOutcome::Shown : ViewOutcome::OutputFailed;
  } catch (const std::bad_alloc&) {
    problem = OutOfMemoryMessage(path);
    return ViewOutcome::FileProblem;
  }
}

}  // namespace velorin
