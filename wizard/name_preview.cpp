#include "name_preview.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "comet_record.h"
#include "messages.h"
#include "skymap_columns.h"
#include "wizard_texts.h"

namespace velorin {

ReadOutcome ListCometNames(const std::string& path, NameListSink& names) noexcept {
  // Before the file is opened: a file that cannot be read must not leave
  // the names of another standing as if they were its own.
  names.RemoveAll();
  return ForEachElementLine(path, [&names](std::string_view line) {
    const std::string_view name = CometName(line);
    char text[kNameColumns.count + 1];
    const std::size_t length = std::min(name.size(), kNameColumns.count);
    std::memcpy(text, name.data(), length);
    text[length] = '\0';
    names.AddName(text);
  });
}

std::string PreviewMessage(ReadOutcome outcome, const std::string& path) {
  switch (outcome) {
    case ReadOutcome::Completed:
      return std::string();
    case ReadOutcome::OpenFailed:
      return OpenFailedMessage(path);
    case ReadOutcome::ReadFailed:
      return ReadFailedMessage(path) + kPreviewPartialNote;
  }
  return std::string();
}

}  // namespace velorin
