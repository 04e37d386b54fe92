// libFuzzer target: the check that a source is a Skymap file, against a
// plain reference written from its definition.
//
//  - the bytes laid over a Skymap line at a place the first byte chooses:
//    IsSkymapLine (its vector shortcut included) must agree with the
//    reference definition of a Skymap line;
//  - the bytes as a file, read with the conversion's reader: the
//    recogniser's counts, its kept lines and its verdict "Skymap or not"
//    must be those the reference reckons from the same lines: every line
//    that is not a Skymap line counts against the tolerance, and one that
//    held a NUL byte, holds a control byte or an HTML tag makes the file
//    no Skymap file.
//
// Any mismatch aborts, which libFuzzer reports as a crash with the input.

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "columns.h"
#include "fuzz_reference.h"
#include "line_reader.h"
#include "skymap_check.h"

namespace {

using velorin::fuzz::Fail;
using velorin::fuzz::IsTrimmed;
using velorin::fuzz::OpenInput;
using velorin::fuzz::ReferenceColumnText;

bool IsWhole(std::string text, bool minus, long low, long high) {
  if (minus && !text.empty() && text[0] == '-') text.erase(0, 1);
  if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos) return false;
  const long value = std::strtol(text.c_str(), nullptr, 10);
  return value >= low && value <= high;
}

bool IsNumber(const std::string& text) {
  return !text.empty() && velorin::ScanLeadingNumber(text).length == text.size();
}

bool ReferenceIsSkymapLine(const std::string& line) {
  const auto field = [&line](std::size_t first, std::size_t count) { return ReferenceColumnText(line, first, count); };
  return IsWhole(field(47, 4), true, 0, 9999) && IsWhole(field(52, 2), false, 1, 12) &&
         IsWhole(field(55, 2), false, 1, 31) && line.size() > 58 && line[57] == '.' &&
         line[58] >= '0' && line[58] <= '9' && IsNumber(field(64, 8)) && IsNumber(field(79, 8));
}

bool IsBlank(const std::string& line) {
  if (line.empty()) return false;  // a read that began with NUL: no text at all
  for (const char c : line) {
    if (!IsTrimmed(c)) return false;
  }
  return true;
}

bool HoldsControlByte(const std::string& line) {
  for (const char c : line) {
    const unsigned char byte = static_cast<unsigned char>(c);
    if ((byte < 0x20 && byte != '\t' && byte != '\r' && byte != '\n') || byte == 0x7F) return true;
  }
  return false;
}

// "<" or "</" and one of the tag names, in any case, then no letter or
// digit.
bool HoldsHtmlTag(const std::string& line) {
  static const char* const kNames[] = {"!doctype", "html", "head", "body", "title", "meta", "script", "style", "div",
                                       "center",   "table", "h1",  "h2",   "p",     "a",    "br",     "hr"};
  std::string lower = line;
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (std::size_t at = 0; at < lower.size(); ++at) {
    if (lower[at] != '<') continue;
    const std::size_t name = at + 1 < lower.size() && lower[at + 1] == '/' ? at + 2 : at + 1;
    for (const char* tag : kNames) {
      const std::size_t length = std::strlen(tag);
      if (lower.compare(name, length, tag) != 0) continue;
      if (name + length == lower.size() || !std::isalnum(static_cast<unsigned char>(lower[name + length]))) return true;
    }
  }
  return false;
}

const std::string kSkymapLine =
    "C/1995 O1 Hale-Bopp                            1997 03 29.0284  0.925995       0.994895 "
    "130.7313 281.8097  89.7335  -2.0   4.0\n";

void CheckLineOverlay(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return;
  std::string line = kSkymapLine;
  const std::size_t at = data[0] % line.size();
  const std::size_t count = size - 1 < line.size() - at ? size - 1 : line.size() - at;
  std::memcpy(&line[at], data + 1, count);
  // Every length of the overlaid line, as short lines take other ways.
  const std::size_t cut = size > 1 && (data[1] & 1) != 0 ? at + count : line.size();
  line.resize(cut);
  if (velorin::IsSkymapLine(line) != ReferenceIsSkymapLine(line)) Fail("IsSkymapLine", line);
}

std::vector<std::string> LinesOf(const std::uint8_t* data, std::size_t size) {
  std::FILE* stream = OpenInput(data, size);
  std::vector<std::string> lines;
  {
    velorin::LineReader reader(stream);
    std::string_view line;
    while (reader.ReadLine(line)) lines.emplace_back(line);
  }
  std::fclose(stream);
  return lines;
}

void CheckFile(const std::uint8_t* data, std::size_t size) {
  const std::vector<std::string> lines = LinesOf(data, size);
  velorin::SkymapRecogniser recogniser;
  std::uint64_t skymap = 0;
  std::uint64_t nonBlank = 0;
  std::vector<std::pair<std::uint64_t, std::string>> unfit;
  bool signOfAnotherFile = false;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    recogniser.AddLine(lines[i]);
    const std::string& line = lines[i];
    const bool fits = ReferenceIsSkymapLine(line);
    if (fits != velorin::IsSkymapLine(line)) Fail("IsSkymapLine in a file", line);
    // The reader ends a line's text at a NUL: a line without text, or one
    // that ends early without a line feed before the file's last line.
    const bool cutAtNul = line.empty() || (line.back() != '\n' && line.size() < velorin::LineReader::kMaxLineLength &&
                                           i + 1 < lines.size());
    if (!fits && (cutAtNul || HoldsControlByte(line) || HoldsHtmlTag(line))) signOfAnotherFile = true;
    if (IsBlank(line)) continue;
    ++nonBlank;
    if (fits) {
      ++skymap;
    } else {
      unfit.emplace_back(i + 1, lines[i]);
    }
  }
  if (recogniser.LineCount() != lines.size()) Fail("line count");
  if (recogniser.SkymapLineCount() != skymap) Fail("Skymap line count");
  if (recogniser.NonBlankLineCount() != nonBlank) Fail("non-blank line count");
  const std::size_t kept = unfit.size() < velorin::SkymapRecogniser::kKeptLineCount
                               ? unfit.size()
                               : velorin::SkymapRecogniser::kKeptLineCount;
  if (recogniser.KeptLineCount() != kept) Fail("kept line count");
  for (std::size_t i = 0; i < kept; ++i) {
    const velorin::SkymapRecogniser::UnfitLine& line = recogniser.KeptLine(i);
    std::string text = unfit[i].second;
    if (!text.empty() && text.back() == '\n') text.pop_back();
    const bool cut = text.size() > velorin::SkymapRecogniser::kKeptLineLength;
    if (cut) text.resize(velorin::SkymapRecogniser::kKeptLineLength);
    if (line.number != unfit[i].first || line.cut != cut || std::string(line.text, line.length) != text) {
      Fail("kept line", unfit[i].second);
    }
  }
  if (recogniser.BlankLineCount() != lines.size() - nonBlank) Fail("blank line count");
  const bool skymapFile =
      skymap > 0 && !signOfAnotherFile && lines.size() - skymap <= 1 + lines.size() / 50;
  if (recogniser.IsSkymapFile() != skymapFile) Fail("verdict");
  if (!skymapFile && recogniser.Layout() == velorin::SourceLayout::Skymap) Fail("layout");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  CheckLineOverlay(data, size);
  CheckFile(data, size);
  return 0;
}
