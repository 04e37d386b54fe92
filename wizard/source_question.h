#pragma once

// The question the wizard asks before it converts a source that is clearly
// not a Skymap file.

#include <cstdint>
#include <optional>
#include <string>

#include "messages.h"

namespace velorin {

// How many records the velorin.bin that a conversion into
// `destinationFolder` would replace holds: its size / 129 (a last partial
// record not counted), when velorin.bin there is a regular file. Nothing
// when there is none, when it is a folder or a device, or when it cannot be
// examined. The folder is taken as the conversion takes it
// (DestinationFilePath). Never throws but std::bad_alloc.
std::optional<std::uint64_t> RecordsToBeReplaced(const std::string& destinationFolder);

// The message box's text: what the file at `sourcePath` looks like
// (`layout`, not Skymap); when `replacedRecords` holds a count, that Yes
// replaces the velorin.bin of that many records; then whether to build
// velorin.bin from it anyway. Never throws but std::bad_alloc.
std::string NotSkymapQuestion(const std::string& sourcePath, SourceLayout layout,
                              std::optional<std::uint64_t> replacedRecords);

}  // namespace velorin
