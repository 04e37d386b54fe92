#include "skymap_check.h"

#include <cstring>

#include "columns.h"
#include "line_reader.h"

namespace velorin {

namespace {

using skymap_line::kDayColumn;
using skymap_line::kDayPointColumn;
using skymap_line::kEccentricityColumn;
using skymap_line::kMonthColumn;
using skymap_line::kNumberFieldWidth;
using skymap_line::kPerihelionDistanceColumn;
using skymap_line::kYearColumn;

// The one-line layout of the main orbit file: year, month and day of
// perihelion in columns 14-17, 19-20 and 22-28 with the day's point in
// column 24, q in 30-38, e in 41-48.
constexpr std::size_t kOrbitYearColumn = 14;
constexpr std::size_t kOrbitMonthColumn = 19;
constexpr std::size_t kOrbitDayColumn = 22;
constexpr std::size_t kOrbitDayPointColumn = 24;
constexpr std::size_t kOrbitPerihelionDistanceColumn = 30;
constexpr std::size_t kOrbitEccentricityColumn = 41;

bool IsDigit(char c) noexcept { return c >= '0' && c <= '9'; }

int DigitValue(char c) noexcept { return c - '0'; }

// The field's text is a whole number (a minus sign first where
// `allowMinus`), at most four digits; its value goes to `value`.
bool ReadWholeNumberField(std::string_view line, std::size_t first, std::size_t count, bool allowMinus,
                          int& value) noexcept {
  const std::string_view text = ColumnText(line, first, count);
  std::size_t i = 0;
  const bool negative = allowMinus && !text.empty() && text[0] == '-';
  if (negative) ++i;
  if (i == text.size()) return false;
  int magnitude = 0;
  for (; i < text.size(); ++i) {
    if (!IsDigit(text[i])) return false;
    magnitude = magnitude * 10 + DigitValue(text[i]);
  }
  value = negative ? -magnitude : magnitude;
  return true;
}

bool IsMonthField(std::string_view line, std::size_t first) noexcept {
  int month = 0;
  return ReadWholeNumberField(line, first, 2, false, month) && month >= 1 && month <= 12;
}

bool IsDayField(std::string_view line, std::size_t first) noexcept {
  int day = 0;
  return ReadWholeNumberField(line, first, 2, false, day) && day >= 1 && day <= 31;
}

bool IsYearField(std::string_view line, std::size_t first) noexcept {
  int year = 0;
  return ReadWholeNumberField(line, first, 4, true, year);
}

// The field holds a number and nothing else: its whole trimmed text is the
// number that the conversion reads from it.
bool HoldsOnlyANumber(std::string_view line, std::size_t first, std::size_t count) noexcept {
  const std::string_view text = ColumnText(line, first, count);
  return !text.empty() && ScanLeadingNumber(text).length == text.size();
}

// The definition of a Skymap line, field by field.
bool IsSkymapLineByFields(std::string_view line) noexcept {
  return IsYearField(line, kYearColumn) && IsMonthField(line, kMonthColumn) &&
         IsDayField(line, kDayColumn) && line.size() > kDayPointColumn + 1 &&
         line[kDayPointColumn] == '.' && IsDigit(line[kDayPointColumn + 1]) &&
         HoldsOnlyANumber(line, kPerihelionDistanceColumn, kNumberFieldWidth) &&
         HoldsOnlyANumber(line, kEccentricityColumn, kNumberFieldWidth);
}

// --- Clues to the other layouts (looked for in unfit lines only) -----------

bool IsBlank(std::string_view line) noexcept {
  for (const char c : line) {
    if (!IsColumnWhitespace(c)) return false;
  }
  return true;
}

// Control bytes that no comet list holds: below 0x20 other than tab, CR
// and LF, and DEL. Bytes from 0x80 on are letters in Windows-1252.
bool IsControlByte(char c) noexcept {
  const unsigned char byte = static_cast<unsigned char>(c);
  return (byte < 0x20 && c != '\t' && c != '\r' && c != '\n') || byte == 0x7F;
}

std::uint64_t CountControlBytes(std::string_view line) noexcept {
  std::uint64_t count = 0;
  for (const char c : line) count += IsControlByte(c) ? 1 : 0;
  return count;
}

char LowerAscii(char c) noexcept { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool IsAsciiLetterOrDigit(char c) noexcept {
  const char lower = LowerAscii(c);
  return (lower >= 'a' && lower <= 'z') || IsDigit(c);
}

// `text` starts with the tag name `name` (ASCII letters in either case),
// followed by something that ends a tag name.
bool StartsWithTagName(std::string_view text, std::string_view name) noexcept {
  if (text.size() < name.size()) return false;
  for (std::size_t i = 0; i < name.size(); ++i) {
    if (LowerAscii(text[i]) != name[i]) return false;
  }
  return text.size() == name.size() || !IsAsciiLetterOrDigit(text[name.size()]);
}

// An opening or closing tag of HTML's usual elements, such as every error
// page of a web server has.
bool HoldsHtmlTag(std::string_view line) noexcept {
  static constexpr std::string_view kTagNames[] = {
      "!doctype", "html", "head", "body", "title", "meta", "script", "style", "div",
      "center",   "table", "h1",  "h2",   "p",     "a",    "br",     "hr"};
  for (std::size_t at = line.find('<'); at != std::string_view::npos; at = line.find('<', at + 1)) {
    std::string_view tag = line.substr(at + 1);
    if (!tag.empty() && tag[0] == '/') tag.remove_prefix(1);
    for (const std::string_view name : kTagNames) {
      if (StartsWithTagName(tag, name)) return true;
    }
  }
  return false;
}

bool IsOneLineOrbit(std::string_view line) noexcept {
  return IsYearField(line, kOrbitYearColumn) && IsMonthField(line, kOrbitMonthColumn) &&
         IsDayField(line, kOrbitDayColumn) && line.size() > kOrbitDayPointColumn + 1 &&
         line[kOrbitDayPointColumn] == '.' && IsDigit(line[kOrbitDayPointColumn + 1]) &&
         HoldsOnlyANumber(line, kOrbitPerihelionDistanceColumn, 9) &&
         HoldsOnlyANumber(line, kOrbitEccentricityColumn, 8);
}

// The second line of a comet in the two-line layout: "E C", then blanks
// and the elements.
bool IsTwoLineElements(std::string_view line) noexcept {
  if (line.substr(0, 3) != "E C") return false;
  return line.size() == 3 || line[3] == ' ' || line[3] == '\t' || line[3] == '\n';
}

// XEphem: the name, then the orbit's kind as one letter (e elliptic,
// h hyperbolic, p parabolic), then at least six more fields, all separated
// by commas.
bool IsXEphemLine(std::string_view line) noexcept {
  const std::size_t firstComma = line.find(',');
  if (firstComma == std::string_view::npos || firstComma == 0) return false;
  const std::string_view rest = line.substr(firstComma + 1);
  if (rest.size() < 2 || rest[1] != ',' || (rest[0] != 'e' && rest[0] != 'h' && rest[0] != 'p')) return false;
  std::size_t commas = 1;
  for (const char c : rest) commas += c == ',' ? 1 : 0;
  return commas >= 8;
}

}  // namespace

bool IsSkymapLine(std::string_view line) noexcept {
  return skymap_line::IsUsualSkymapLine(line) || IsSkymapLineByFields(line);
}

void SkymapRecogniser::AddOtherLine(std::string_view line) noexcept {
  if (IsSkymapLineByFields(line)) {
    ++m_skymap;
    return;
  }
  ++m_otherLines;
  const std::uint64_t number = LineCount();
  // A read that starts with a NUL byte gives a line without any text.
  if (line.empty()) ++m_nulLines;
  if (!line.empty() && line.back() != '\n' && line.size() < LineReader::kMaxLineLength) {
    // A line that ends early without a line feed: a NUL byte ended its
    // text, unless it is the file's last line.
    ++m_cutShortLines;
    m_lastCutShortLine = number;
  }
  if (CountControlBytes(line) != 0) ++m_controlLines;
  // A blank line counts against the tolerance, but tells nothing of a layout.
  if (line.empty() || !IsBlank(line)) AddUnfitLine(line, number);
}

void SkymapRecogniser::AddUnfitLine(std::string_view line, std::uint64_t number) noexcept {
  ++m_unfit;
  m_unfitBytes += line.size();
  m_controlBytes += CountControlBytes(line);
  if (HoldsHtmlTag(line)) ++m_htmlLines;
  if (!line.empty() && line[0] == '#') ++m_commentLines;
  if (IsOneLineOrbit(line)) ++m_oneLineOrbits;
  // The name of the two-line layout is the non-blank line just before its
  // "E C" line.
  const std::uint64_t ordinal = NonBlankLineCount();
  if (IsTwoLineElements(line)) {
    ++m_twoLineElements;
    if (m_nameCandidate != 0 && m_nameCandidate + 1 == ordinal) ++m_twoLineNames;
  } else if (!line.empty()) {
    m_nameCandidate = ordinal;
  }
  if (IsXEphemLine(line)) ++m_xephemLines;
  KeepLine(line, number);
}

void SkymapRecogniser::KeepLine(std::string_view line, std::uint64_t number) noexcept {
  if (m_keptCount == kKeptLineCount) return;
  UnfitLine& kept = m_kept[m_keptCount++];
  kept.number = number;
  if (!line.empty() && line.back() == '\n') line.remove_suffix(1);
  kept.cut = line.size() > kKeptLineLength;
  kept.length = kept.cut ? kKeptLineLength : line.size();
  if (kept.length != 0) std::memcpy(kept.text, line.data(), kept.length);
}

bool SkymapRecogniser::HoldsNulByte() const noexcept {
  const bool lastLineCutShort = m_cutShortLines > 0 && m_lastCutShortLine == LineCount();
  const std::uint64_t cutByNul = m_cutShortLines - (lastLineCutShort ? 1 : 0);
  return m_nulLines + cutByNul > 0;
}

SourceLayout SkymapRecogniser::Layout() const noexcept {
  const std::uint64_t unfit = UnfitLineCount();
  const bool nulByte = HoldsNulByte();
  if (m_skymap > 0) {
    // Signs of another file outweigh any number of comets.
    if (nulByte || m_controlLines > 0) return SourceLayout::SkymapWithBinary;
    if (m_htmlLines > 0) return SourceLayout::SkymapWithHtml;
    if (m_otherLines <= 1 + LineCount() / 50) return SourceLayout::Skymap;
    if (BlankLineCount() > unfit) return SourceLayout::SkymapWithBlankLines;
  }
  // Without a comet, a few control bytes in a text do not make it binary.
  if (nulByte || (m_controlBytes > 0 && m_controlBytes * 100 >= m_unfitBytes)) return SourceLayout::Binary;
  if (NonBlankLineCount() == 0) return SourceLayout::Empty;
  if (m_htmlLines > 0) return SourceLayout::Html;
  // Another layout when most of the lines that are not Skymap lines fit it;
  // XEphem's comments have no say.
  if (2 * m_oneLineOrbits > unfit) return SourceLayout::OneLineOrbits;
  if (2 * (m_twoLineElements + m_twoLineNames) > unfit) return SourceLayout::TwoLineOrbits;
  if (2 * m_xephemLines > unfit - m_commentLines) return SourceLayout::XEphem;
  if (m_skymap > 0) return SourceLayout::PartlySkymap;
  return SourceLayout::Unknown;
}

ReadOutcome CheckElementFile(const std::string& path, SkymapRecogniser& recogniser) noexcept {
  return ForEachElementLine(path, [&recogniser](std::string_view line) { recogniser.AddLine(line); });
}

}  // namespace velorin
