#include "name_preview.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "comet_record.h"
#include "element_file.h"
#include "wizard_texts.h"

namespace velorin {

namespace {

constexpr std::size_t kNameWidth = 47;

}  // namespace

PreviewOutcome ListCometNames(const std::string& path, NameListSink& names) noexcept {
  // Before the file is opened: a file that cannot be read must not leave
  // the names of another standing as if they were its own.
  names.RemoveAll();
  const ReadOutcome outcome = ForEachElementLine(path, [&names](std::string_view line) {
    const std::string_view name = CometName(line);
    char text[kNameWidth + 1];
    const std::size_t length = std::min(name.size(), kNameWidth);
    std::memcpy(text, name.data(), length);
    text[length] = '\0';
    names.AddName(text);
  });
  switch (outcome) {
    case ReadOutcome::Completed:
      return PreviewOutcome::Completed;
    case ReadOutcome::OpenFailed:
      return PreviewOutcome::OpenFailed;
    case ReadOutcome::ReadFailed:
      return PreviewOutcome::ReadFailed;
  }
  return PreviewOutcome::ReadFailed;
}

std::string PreviewMessage(PreviewOutcome outcome, const std::string& path) {
  switch (outcome) {
    case PreviewOutcome::Completed:
      return std::string();
    case PreviewOutcome::OpenFailed:
      // The same words as the conversion's, which meets the same file.
      return ConversionMessage(ConversionResult::SourceOpenFailed, path, std::string());
    case PreviewOutcome::ReadFailed:
      return kPreviewReadFailedPrefix + path + kPreviewPartialNote;
  }
  return std::string();
}

}  // namespace velorin
