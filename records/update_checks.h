#pragma once

// What is checked around a conversion: that the source is a Skymap file
// (refused otherwise, unless forced), and what the new records change
// compared with the velorin.bin they replace. Both look at the lines and
// records as the conversion writes them, in its one pass over the source.

#include <string>

#include "conversion_run.h"
#include "record_diff.h"
#include "skymap_check.h"

namespace velorin {

class UpdateChecks final : public ConversionObserver {
 public:
  // `recogniser` (null: the source is not checked) judges the source;
  // `comparison` (null: no comparison) pairs the new records with the
  // previous ones, and is finished once they are accepted. Neither is owned.
  UpdateChecks(SkymapRecogniser* recogniser, RecordComparison* comparison) noexcept
      : m_recogniser(recogniser), m_comparison(comparison) {}

  void OnRecord(std::string_view line, const unsigned char* record) noexcept override {
    if (m_recogniser != nullptr) m_recogniser->AddLine(line);
    if (m_comparison != nullptr) m_comparison->Add(record, nullptr);
  }

  // Declines a source that is not a Skymap file. The comparison of records
  // that are accepted ends here, and lets go of the previous file before it
  // is replaced.
  bool AcceptRecords() noexcept override {
    const bool accepted = m_recogniser == nullptr || m_recogniser->IsSkymapFile();
    if (accepted && m_comparison != nullptr) m_comparison->Finish(nullptr);
    return accepted;
  }

 private:
  SkymapRecogniser* m_recogniser;
  RecordComparison* m_comparison;
};

// The refusal of a source that is not a Skymap file: what it looks like,
// that nothing was written (and that the velorin.bin at `recordFilePath` is
// unchanged, when `previousFileExisted`), and how to convert it anyway
// (`--force`).
std::string RefusalMessage(const std::string& sourcePath, SourceLayout layout,
                           const std::string& recordFilePath, bool previousFileExisted);

// The report of `velorin-convert --check`: the verdict, the number of comets,
// of lines and of blank lines, and the first non-blank lines that do not fit
// with their numbers (control bytes shown as \xNN, long lines cut). Ends
// with a line feed.
std::string CheckReport(const std::string& sourcePath, const SkymapRecogniser& recogniser);

}  // namespace velorin
