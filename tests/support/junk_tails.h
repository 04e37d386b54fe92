#pragma once

// What a failed or damaged download leaves after the good lines of a Skymap
// file, with what the check of a source names such a file: the tails that
// the check and the conversion must refuse however many comets come before
// them.

#include <cstddef>
#include <random>
#include <string>
#include <vector>

#include "skymap_check.h"

namespace velorin::test {

struct JunkTail {
  const char* what;
  std::string bytes;
  SourceLayout layout;
};

// The tails, `errorPage` (the bytes of a server's error page) among them.
inline std::vector<JunkTail> JunkTails(const std::string& errorPage) {
  std::mt19937 random(8034);
  std::string noise(8192, '\0');
  for (char& c : noise) {
    c = static_cast<char>(random() & 0xFF);
    if (c == '\x1A') c = 'z';  // Ctrl-Z would end the file there
  }
  return {
      {"1 MB of line feeds", std::string(1000000, '\n'), SourceLayout::SkymapWithBlankLines},
      {"1 MB of blanks without a line end", std::string(1000000, ' '), SourceLayout::SkymapWithBlankLines},
      {"64 KB of NUL bytes", std::string(65536, '\0'), SourceLayout::SkymapWithBinary},
      {"8 KB of random bytes", noise, SourceLayout::SkymapWithBinary},
      {"a server's error page", errorPage, SourceLayout::SkymapWithHtml},
  };
}

// `count` lines taken in turn from `lines` (without their line ends), each
// ending in CR LF as in the published files.
inline std::string RepeatedLines(const std::vector<std::string>& lines, std::size_t count) {
  std::string text;
  for (std::size_t i = 0; i < count && !lines.empty(); ++i) text += lines[i % lines.size()] + "\r\n";
  return text;
}

}  // namespace velorin::test
