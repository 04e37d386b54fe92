#include "record_view.h"

#include <new>

#include "record_file.h"

namespace velorin {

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
    CometRecordBytes record;
    for (std::uint64_t index = 0; reader.Next(record); ++index) {
      if (!view.Record(index, record, output)) return ViewOutcome::OutputFailed;
    }
    if (reader.Status() != RecordFileStatus::Readable) {
      problem = reader.ProblemMessage(path);
      return ViewOutcome::FileProblem;
    }
    return view.End(output) ? ViewOutcome::Shown : ViewOutcome::OutputFailed;
  } catch (const std::bad_alloc&) {
    problem = OutOfMemoryMessage(path);
    return ViewOutcome::FileProblem;
  }
}

}  // namespace velorin
