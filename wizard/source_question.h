#pragma once

// The question the wizard asks before it converts a source that is clearly
// not a Skymap file.

#include <string>

#include "messages.h"

namespace velorin {

// The message box's text: what the file at `sourcePath` looks like
// (`layout`, not Skymap), then whether to build velorin.bin from it anyway.
std::string NotSkymapQuestion(const std::string& sourcePath, SourceLayout layout);

}  // namespace velorin
