#include "source_question.h"

namespace velorin {

std::string NotSkymapQuestion(const std::string& sourcePath, SourceLayout layout) {
  return NotSkymapMessage(sourcePath, layout) +
         "\n\nConstruire quand même velorin.bin à partir de ce fichier ?";
}

}  // namespace velorin
