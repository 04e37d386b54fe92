#pragma once

// Where a conversion writes: velorin.bin in the destination folder.

#include <string>
#include <string_view>

namespace velorin {

// The one separator the destination folder rule looks for: the backslash on
// Windows, the slash elsewhere. VELORIN_PATH_SEPARATOR is the same as a
// string literal, for texts.
#ifdef _WIN32
#define VELORIN_PATH_SEPARATOR "\\"
#else
#define VELORIN_PATH_SEPARATOR "/"
#endif
constexpr char kPathSeparator = VELORIN_PATH_SEPARATOR[0];

constexpr const char* kRecordFileName = "velorin.bin";

// `destinationFolder`, then one separator unless it already ends with one
// (an empty folder gets one too), then "velorin.bin". Throws nothing but
// std::bad_alloc.
std::string DestinationFilePath(std::string_view destinationFolder);

}  // namespace velorin
