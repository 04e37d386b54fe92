#pragma once

// Telling a Skymap element file from the other files that a download leaves
// under the same name: the comet lists in their other layouts, a server's
// HTML error page, an empty file, binary data. Converting any of those would
// replace a good velorin.bin with records that mean nothing.
//
// A Skymap line (columns counted from 0, as the conversion reads them): the
// year in columns 47-50 is a whole number (an optional minus sign and up to
// four digits), the month in 52-53 a whole number from 1 to 12, the day in
// 55-56 one from 1 to 31, column 57 holds the decimal point of the day and
// column 58 a digit, and the q (64-71) and e (79-86) columns each hold a
// number and nothing else. Nothing else of the line is looked at, so names
// without a number, hyperbolic orbits, negative magnitudes and short lines
// that end after the e column all fit.
//
// A Skymap file: at least one Skymap line; among its n lines at most
// 1 + n / 50 that are not Skymap lines, blank lines (of whitespace only) and
// lines cut at a NUL byte among them, since each of them becomes a record
// too: one odd line in a small file (a heading, a blank or cut last line)
// and one in fifty in a large one are tolerated; and no line that is not a
// Skymap line holds a sign of something else than a comet list, whatever
// the size of the file: an HTML tag, a NUL byte, or a control byte (0x00 to
// 0x1F other than tab, CR and LF, and 0x7F; bytes from 0x80 on are text in
// Windows-1252). A file in another layout has no Skymap line at all.
//
// The reader ends a line's text at a NUL byte, so a line cut at one is seen
// as a line that begins with it (no text at all) or as one that ends early
// without a line feed; only at the end of the file can the latter be a last
// line without a line end instead, and it is taken for that there.
//
// The lines are those the conversion reads (LineReader), so a line of the
// check is a record of the conversion. The recogniser allocates nothing.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "line_reader.h"
#include "skymap_line.h"

namespace velorin {

// What a file looks like.
enum class SourceLayout {
  Skymap,         // a Skymap file
  Empty,          // no line, or only blank lines
  Binary,         // NUL bytes, or many control bytes
  Html,           // a web page (a server's error page, most likely)
  OneLineOrbits,  // the one-line layout of the main orbit file (CometEls.txt, Soft00Cmt.txt)
  TwoLineOrbits,  // a name line, then a line of elements starting with "E C" (Soft10Cmt.txt)
  XEphem,         // XEphem's layout: one comet per line, fields between commas, "#" comment lines
  SkymapWithBinary,      // Skymap lines, and NUL or control bytes (a damaged download, say)
  SkymapWithHtml,        // Skymap lines, and a web page (a server's error page after them, say)
  SkymapWithBlankLines,  // Skymap lines, and too many blank lines, most of the others
  PartlySkymap,   // Skymap lines, but too many lines that are not
  Unknown,        // text in none of these layouts
};

// True when `line` (a line as LineReader returns it) is a Skymap line as
// described above. Never fails, never allocates.
bool IsSkymapLine(std::string_view line) noexcept;

// Looks at the lines of one file, one after another, and tells what the file
// looks like. Keeps the first few non-blank lines that are not Skymap lines.
class SkymapRecogniser {
 public:
  static constexpr std::size_t kKeptLineCount = 5;
  static constexpr std::size_t kKeptLineLength = 100;

  // A non-blank line that is not a Skymap line.
  struct UnfitLine {
    std::uint64_t number = 0;  // from 1, counting the lines as the conversion reads them
    char text[kKeptLineLength] = {};  // its first bytes, without the line feed
    std::size_t length = 0;
    bool cut = false;  // the line is longer than `text`
  };

  // Takes the next line of the file (as LineReader returns it). Never fails,
  // never allocates. The usual line costs one test and one count.
  void AddLine(std::string_view line) noexcept {
    if (skymap_line::IsUsualSkymapLine(line)) {
      ++m_skymap;
      return;
    }
    AddOtherLine(line);
  }

  // What the lines taken so far look like.
  SourceLayout Layout() const noexcept;
  bool IsSkymapFile() const noexcept { return Layout() == SourceLayout::Skymap; }

  // Every line: the records of a conversion.
  std::uint64_t LineCount() const noexcept { return m_skymap + m_otherLines; }
  std::uint64_t NonBlankLineCount() const noexcept { return m_skymap + m_unfit; }
  // The lines of whitespace only (a line without any text, cut at a NUL
  // byte, is no blank line but an unfit one).
  std::uint64_t BlankLineCount() const noexcept { return m_otherLines - m_unfit; }
  // The comets: the Skymap lines.
  std::uint64_t SkymapLineCount() const noexcept { return m_skymap; }
  // The non-blank lines that are not Skymap lines.
  std::uint64_t UnfitLineCount() const noexcept { return m_unfit; }

  // The first kKeptLineCount unfit lines, in file order.
  std::size_t KeptLineCount() const noexcept { return m_keptCount; }
  const UnfitLine& KeptLine(std::size_t index) const noexcept { return m_kept[index]; }

 private:
  // Every line but the usual one: judged field by field, and the signs and
  // clues to the other layouts gathered.
  void AddOtherLine(std::string_view line) noexcept;
  // The clues of a line that is neither a Skymap line nor blank.
  void AddUnfitLine(std::string_view line, std::uint64_t number) noexcept;
  void KeepLine(std::string_view line, std::uint64_t number) noexcept;
  // A NUL byte in a line that is not a Skymap line.
  bool HoldsNulByte() const noexcept;

  std::uint64_t m_skymap = 0;
  std::uint64_t m_otherLines = 0;  // blank and unfit lines
  std::uint64_t m_unfit = 0;
  // Signs of another file, from every line that is not a Skymap line.
  std::uint64_t m_nulLines = 0;          // lines without any text: a NUL first
  std::uint64_t m_cutShortLines = 0;     // lines ending early without a line feed
  std::uint64_t m_lastCutShortLine = 0;  // the last of them (the file's last line needs no line end)
  std::uint64_t m_controlLines = 0;
  std::uint64_t m_htmlLines = 0;
  // Clues to the layout, gathered from the unfit lines only.
  std::uint64_t m_unfitBytes = 0;
  std::uint64_t m_controlBytes = 0;
  std::uint64_t m_commentLines = 0;  // beginning with "#", as XEphem's comments
  std::uint64_t m_oneLineOrbits = 0;
  std::uint64_t m_twoLineElements = 0;
  std::uint64_t m_twoLineNames = 0;
  std::uint64_t m_nameCandidate = 0;  // which non-blank line could head an "E C" line
  std::uint64_t m_xephemLines = 0;
  UnfitLine m_kept[kKeptLineCount];
  std::size_t m_keptCount = 0;
};

// Reads the file at `path` with the conversion's reader and hands every line
// to `recogniser`. Never throws; allocates nothing beyond the reader.
ReadOutcome CheckElementFile(const std::string& path, SkymapRecogniser& recogniser) noexcept;

}  // namespace velorin
