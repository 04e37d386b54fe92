/*
 * Builds the target path by text alone: on POSIX "out" and "out/" both give "out/velorin.bin".
 */
#include "destination_path.h"

namespace velorin {

std::string DestinationFilePath(std::string_view destinationFolder) {
  std::string path(destinationFolder);
  if (path.empty() || path.back() != kPathSeparator) path += kPathSeparator;
  path += kRecordFileName;
  return path;
}

}  // namespace velorin
