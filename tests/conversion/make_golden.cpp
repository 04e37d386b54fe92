// Converts an element file and puts the result under a chosen name:
//   velorin_make_golden SOURCE WORK_FOLDER OUTPUT_FILE
// The conversion writes WORK_FOLDER/velorin.bin, which is then renamed to
// OUTPUT_FILE (same file system).

#include <cstdio>
#include <string>

#include "messages.h"

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: velorin_make_golden SOURCE WORK_FOLDER OUTPUT_FILE\n");
    return 2;
  }
  const std::string source = argv[1];
  const std::string folder = argv[2];
  const velorin::ConversionResult result = velorin::ConvertElementFile(source, folder);
  if (result != velorin::ConversionResult::Completed) {
    std::fprintf(stderr, "%s\n", velorin::ConversionMessage(result, source, folder).c_str());
    return 1;
  }
  if (std::rename(velorin::DestinationFilePath(folder).c_str(), argv[3]) != 0) {
    std::perror(argv[3]);
    return 1;
  }
  return 0;
}
