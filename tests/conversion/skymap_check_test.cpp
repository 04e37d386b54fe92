/*
 * Checks the verdict a SkymapRecogniser reaches on a comet file, and the test of single lines,
 * IsSkymapLine. The whole-file tests write bytes to a scratch folder, let CheckElementFile feed a
 * recogniser, and compare the layout and the comet count; the tests of the tolerance and of the
 * kept lines hand their lines straight to AddLine. The single-line tests compare IsSkymapLine and
 * its word and vector shortcuts with ReferenceIsSkymapLine, a second writing of the rule that a
 * table of hand-judged lines checks in turn. A change of the rule therefore has to be made in the
 * reference and the tables too. Each check builds its own recogniser, so the order of the tests
 * does not matter.
 */
#include "skymap_check.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "columns.h"
#include "junk_tails.h"
#include "test_files.h"

namespace velorin {
namespace {

using test::ScratchFolder;
using test::WriteFileBytes;

// The fixtures: a few lines of each layout, written from the formats'
// descriptions, with LF line ends.
std::string Fixture(const std::string& name) {
  const std::string path = test::TestDataFile(test::JoinPath("layouts", name));
  const std::optional<std::string> bytes = test::ReadFileBytes(path);
  // An unreadable fixture fails the test here but does not stop it: the caller goes on with an
  // empty text, so mismatches that follow in the same test may only be echoes of this one.
  EXPECT_TRUE(bytes) << path;
  return bytes.value_or(std::string());
}

// Read from the project's data on each call, with nothing cached; like Fixture, it reports a
// failed read and then returns an empty text.
std::string Sample() {
  const std::optional<std::string> bytes = test::ReadFileBytes(test::ProjectDataFile("Soft01Cmt-sample.txt"));
  EXPECT_TRUE(bytes);
  return bytes.value_or(std::string());
}

// The sample's lines, without their line ends.
std::vector<std::string> SampleLines() {
  std::vector<std::string> lines;
  const std::string sample = Sample();
  for (std::size_t at = 0; at < sample.size();) {
    // For "a\nb" the first round pushes "a" and moves to 2; the second finds no line feed, and
    // substr clamps the huge count to what is left, "b". A text that ends with a line feed gives
    // no empty last line, because the loop stops once `at` reaches the size.
    const std::size_t end = sample.find('\n', at);
    lines.push_back(sample.substr(at, end - at));
    // Needed for the loop to end: npos + 1 wraps round to 0, and the text would be split again
    // from its start.
    if (end == std::string::npos) break;
    at = end + 1;
  }
  return lines;
}

// The same text with other line ends, or other blank lines.
std::string WithCrLf(const std::string& text) {
  std::string result;
  for (const char c : text) {
    // Expects LF line ends: a text that already has CR LF would come out with CR CR LF. That is
    // why the shapes below convert to CR LF last, or append their own "\r\n" after converting.
    if (c == '\n') result += '\r';
    result += c;
  }
  return result;
}

// Takes off the whole run of line-end characters, not just one, so it serves LF and CR LF texts
// alike and also drops empty lines at the end. The by-value parameter is the working copy.
std::string WithoutLastLineEnd(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  return text;
}

// The added line feed makes a blank line only when `text` already ends with one; otherwise it
// would merely end the last line.
std::string WithOneBlankLineAtTheEnd(const std::string& text) { return text + "\n"; }

// A blank line before the first line, blanks and a tab between the lines,
// and two empty lines at the end.
std::string WithBlankLines(const std::string& text) {
  // A text of 8 lines, each with its line feed, comes out with 1 + 8 + 2 = 11 blank lines among
  // 19, far above the 1 + 19 / 50 = 1 that a Skymap file may hold.
  std::string result = "\n";
  for (const char c : text) {
    result += c;
    if (c == '\n') result += " \t \n";
  }
  return result + "\n\n";
}

// `text` as an editor saves it in UTF-16 (little-endian, byte-order mark
// first); its bytes are ASCII.
std::string Utf16WithByteOrderMark(const std::string& text) {
  std::string result = "\xFF\xFE";
  for (const char c : text) {
    result += c;
    // Added as a character, since appending the literal "\0" would add nothing. "A\n" becomes the
    // six bytes FF FE 41 00 0A 00.
    result += '\0';
  }
  return result;
}

// What one pass over a file yields. `comets` is the number of Skymap lines, which is counted
// whatever the layout turns out to be.
struct Checked {
  ReadOutcome outcome;
  SourceLayout layout;
  std::uint64_t comets;
};

// The recogniser's verdict on a file holding `bytes`, read as the conversion
// reads it.
Checked CheckBytes(const std::string& bytes) {
  // A folder for each call keeps the many cases of a test apart. It has to stay alive until the
  // file has been read.
  const ScratchFolder folder;
  const std::string path = folder.File("source.txt");
  EXPECT_TRUE(WriteFileBytes(path, bytes));
  SkymapRecogniser recogniser;
  // The read comes first in a statement of its own, because the layout and the count returned
  // below mean something only after the recogniser has been fed.
  const ReadOutcome outcome = CheckElementFile(path, recogniser);
  return {outcome, recogniser.Layout(), recogniser.SkymapLineCount()};
}

// Skips the file and its reader, so a test decides exactly what each AddLine call receives; the
// callers pass lines with their line feed still on.
SkymapRecogniser RecogniserOf(const std::vector<std::string>& lines) {
  SkymapRecogniser recogniser;
  for (const std::string& line : lines) recogniser.AddLine(line);
  return recogniser;
}

// Lets a failed comparison print the layout's name instead of a number. There is no default label,
// so a compiler that warns about switches can point to an enumerator added later; "?" is left for
// a value outside the enumeration.
const char* LayoutName(SourceLayout layout) {
  switch (layout) {
    case SourceLayout::Skymap: return "Skymap";
    case SourceLayout::Empty: return "Empty";
    case SourceLayout::Binary: return "Binary";
    case SourceLayout::Html: return "Html";
    case SourceLayout::OneLineOrbits: return "OneLineOrbits";
    case SourceLayout::TwoLineOrbits: return "TwoLineOrbits";
    case SourceLayout::XEphem: return "XEphem";
    case SourceLayout::SkymapWithBinary: return "SkymapWithBinary";
    case SourceLayout::SkymapWithHtml: return "SkymapWithHtml";
    case SourceLayout::SkymapWithBlankLines: return "SkymapWithBlankLines";
    case SourceLayout::PartlySkymap: return "PartlySkymap";
    case SourceLayout::Unknown: return "Unknown";
  }
  return "?";
}

// ---------------------------------------------------------------------------
// Whole files, in every shape of line ends and blank lines.

struct FileCase {
  const char* what;
  // The whole file in two of the tests, but in the junk-tail test only what follows the 8,000 good
  // lines.
  std::string text;
  SourceLayout layout;
  // Expected number of Skymap lines, not of records: it stays at 8000 even where a tail turns the
  // layout into SkymapWithHtml or SkymapWithBinary.
  std::uint64_t comets;
};

// Crosses every text with every shape, so a new entry in either table is tested against the whole
// of the other. The expected comet count is the same in all shapes: neither line ends, blank lines
// nor a byte-order mark may cost or add a comet.
TEST(SkymapCheck, EveryLayoutIsToldInEveryShapeOfLineEnds) {
  const FileCase cases[] = {
      {"the published sample", Sample(), SourceLayout::Skymap, 33},
      {"numbered and unnumbered comets, hyperbolic orbits, negative magnitudes, a short line, "
       "a nine-character q",
       Fixture("skymap-variety.txt"), SourceLayout::Skymap, 8},
      {"the one-line layout of the main orbit file", Fixture("one-line-orbits.txt"),
       SourceLayout::OneLineOrbits, 0},
      {"the two-line layout", Fixture("two-line-orbits.txt"), SourceLayout::TwoLineOrbits, 0},
      {"XEphem", Fixture("xephem.txt"), SourceLayout::XEphem, 0},
      {"XEphem as the publisher writes it, a comment line before every comet (Soft03Cmt.txt)",
       Fixture("xephem-comments.txt"), SourceLayout::XEphem, 0},
      {"an Apache error page", Fixture("http-404.html"), SourceLayout::Html, 0},
      {"an nginx error page", Fixture("http-503-nginx.html"), SourceLayout::Html, 0},
      {"a page on one line",
       "<!doctype html><html lang=\"en\"><head><meta charset=\"utf-8\"><title>Error</title></head>"
       "<body><p>Service unavailable</p></body></html>\n",
       SourceLayout::Html, 0},
      {"prose", "Comet elements are published daily.\nPlease download them again.\n",
       SourceLayout::Unknown, 0},
  };
  struct Shape {
    const char* what;
    // A plain function pointer, which lambdas without captures convert to. WithoutLastLineEnd
    // takes its text by value and so has another type, hence the lambdas around it.
    std::string (*apply)(const std::string&);
    // Blank lines between the comets: records of zeros, too many of them for
    // a Skymap file, which says what it holds besides its comets.
    bool blankRecords;
  };
  // The shapes with one blank line at the end stay within the tolerance even for short files: the
  // sample's 33 comets and one blank make 34 lines, of which 1 + 34 / 50 = 1 may be something
  // else.
  const Shape shapes[] = {
      {"LF", [](const std::string& text) { return text; }, false},
      {"CR LF", WithCrLf, false},
      {"no line end after the last line", [](const std::string& text) { return WithoutLastLineEnd(text); }, false},
      {"CR LF without the last one", [](const std::string& text) { return WithoutLastLineEnd(WithCrLf(text)); },
       false},
      {"one blank line at the end", WithOneBlankLineAtTheEnd, false},
      {"CR LF and one blank line at the end", [](const std::string& text) { return WithCrLf(text) + "\r\n"; },
       false},
      {"a UTF-8 byte-order mark first", [](const std::string& text) { return "\xEF\xBB\xBF" + WithCrLf(text); },
       false},
      {"blank lines", WithBlankLines, true},
      {"blank lines and CR LF", [](const std::string& text) { return WithCrLf(WithBlankLines(text)); }, true},
  };
  for (const FileCase& c : cases) {
    for (const Shape& shape : shapes) {
      // Names the text and the shape in every failure of this round, as the checks below are the
      // same lines for all of them.
      SCOPED_TRACE(std::string(c.what) + ", " + shape.what);
      const Checked checked = CheckBytes(shape.apply(c.text));
      const SourceLayout layout =
          shape.blankRecords && c.layout == SourceLayout::Skymap ? SourceLayout::SkymapWithBlankLines : c.layout;
      // A wrong verdict is no read error: the outcome is Completed for every layout here, and the
      // layout alone tells a page or prose from comets.
      EXPECT_EQ(checked.outcome, ReadOutcome::Completed);
      EXPECT_STREQ(LayoutName(checked.layout), LayoutName(layout));
      EXPECT_EQ(checked.comets, c.comets);
    }
  }
}

// After 8,000 good lines, what a failed or damaged download leaves behind,
// and single lines that no comet list holds: each makes the file no Skymap
// file, whatever the number of comets before it.
TEST(SkymapCheck, AJunkTailOrASignOfAnotherFileOutweighsAnyNumberOfComets) {
  // Asserted non-empty before use, since Sample only reports a failed read and would leave nothing
  // to repeat.
  const std::vector<std::string> sampleLines = SampleLines();
  ASSERT_FALSE(sampleLines.empty());
  const std::string goodLines = test::RepeatedLines(sampleLines, 8000);
  std::vector<FileCase> cases;
  for (const test::JunkTail& tail : test::JunkTails(Fixture("http-503-nginx.html"))) {
    cases.push_back({tail.what, tail.bytes, tail.layout, 8000});
  }
  // The single lines with a tag or a control byte are 1 line among 8,001, where 1 + 8001 / 50 =
  // 161 would be tolerated, so the sign itself must decide and not its share. The blank tails sit
  // on either side of the limit: with 160 there are 8,160 lines and 164 are allowed; with 165
  // there are 8,165 lines and still only 164 are allowed. Strings holding a NUL are given their
  // length, as they would otherwise end at it.
  cases.insert(cases.end(), {
      {"one line of a page", "<p>Service unavailable</p>\n", SourceLayout::SkymapWithHtml, 8000},
      {"one line with a control byte", "Liste\x1b[31m\n", SourceLayout::SkymapWithBinary, 8000},
      {"one line with a vertical tab", "Liste\v\n", SourceLayout::SkymapWithBinary, 8000},
      {"one line with a DEL", "Liste\x7F\n", SourceLayout::SkymapWithBinary, 8000},
      {"a blank line holding a form feed", "\f\n", SourceLayout::SkymapWithBinary, 8000},
      {"one line that begins with NUL", std::string("\0Liste\n", 7), SourceLayout::SkymapWithBinary, 8000},
      {"a NUL inside a line before the last", std::string("Liste\0x\nfin\n", 11), SourceLayout::SkymapWithBinary,
       8000},
      // Without a line end, the file's last line cut at a NUL looks like any
      // last line: one odd line, tolerated.
      {"a NUL in the last line, without a line end", std::string("Liste\0x", 7), SourceLayout::Skymap, 8000},
      {"a heading in Windows-1252, a tab and a lone CR", "Liste des com\xE8tes\t\r\xE9\xFF\x80\n",
       SourceLayout::Skymap, 8000},
      {"160 blank lines: one in fifty", std::string(160, '\n'), SourceLayout::Skymap, 8000},
      {"165 blank lines: more than one in fifty", std::string(165, '\n'), SourceLayout::SkymapWithBlankLines,
       8000},
  });
  for (const FileCase& c : cases) {
    SCOPED_TRACE(c.what);
    const Checked checked = CheckBytes(goodLines + c.text);
    EXPECT_EQ(checked.outcome, ReadOutcome::Completed);
    EXPECT_STREQ(LayoutName(checked.layout), LayoutName(c.layout));
    EXPECT_EQ(checked.comets, c.comets);
  }
}

TEST(SkymapCheck, EmptyAndBinaryFiles) {
  // A fixed seed, and a generator whose sequence the standard lays down, make the noise the same
  // on every run and platform, so a failure can be repeated.
  std::mt19937 random(20260101);
  std::string noise(4096, '\0');
  for (char& c : noise) c = static_cast<char>(random() & 0xFF);
  // Blank lines count as Empty, but NUL bytes alone count as Binary: a file of zeros is not an
  // empty one. The UTF-16 case holds real comets and must still give none, as a zero byte follows
  // every character.
  const FileCase cases[] = {
      {"no byte at all", "", SourceLayout::Empty, 0},
      {"blank lines only", "\n\r\n  \t\n\n", SourceLayout::Empty, 0},
      {"NUL bytes only", std::string(2000, '\0'), SourceLayout::Binary, 0},
      {"a gzip header", std::string("\x1F\x8B\x08\x00\x00\x00\x00\x00\x00\x03", 10) + "Soft01Cmt.txt",
       SourceLayout::Binary, 0},
      {"a zip header", std::string("PK\x03\x04\x14\x00\x00\x00\x08\x00", 10) + "Soft01Cmt.txt\n",
       SourceLayout::Binary, 0},
      {"random bytes", noise, SourceLayout::Binary, 0},
      {"text with a NUL inside a line", std::string("Comet list\nsecond\0line\nthird line\n", 30),
       SourceLayout::Binary, 0},
      {"the sample in UTF-16 with its byte-order mark", Utf16WithByteOrderMark(Sample()), SourceLayout::Binary, 0},
  };
  for (const FileCase& c : cases) {
    SCOPED_TRACE(c.what);
    const Checked checked = CheckBytes(c.text);
    EXPECT_EQ(checked.outcome, ReadOutcome::Completed);
    EXPECT_STREQ(LayoutName(checked.layout), LayoutName(c.layout));
    EXPECT_EQ(checked.comets, c.comets);
  }
}

// The outcome alone tells this case from an empty file, since no line reaches the recogniser in
// either.
TEST(SkymapCheck, MissingFileIsAnOpenFailure) {
  const ScratchFolder folder;
  SkymapRecogniser recogniser;
  EXPECT_EQ(CheckElementFile(folder.File("absent.txt"), recogniser), ReadOutcome::OpenFailed);
  EXPECT_EQ(recogniser.LineCount(), 0u);
}

// ---------------------------------------------------------------------------
// "Nearly all": at most 1 + n / 50 of the n lines may be other lines than
// Skymap lines, blank ones included: each becomes a record.

TEST(SkymapCheck, ToleratesOneOddLineAndOneInFifty) {
  // The + 1 keeps the line feed, so the line goes in as complete as the odd and blank ones do.
  const std::string comet = Sample().substr(0, Sample().find('\n') + 1);
  // Accented letters, bytes above 0x7F, must count as an odd line and not as a sign of a binary
  // file; otherwise the cases with one odd line would not come out as Skymap.
  const std::string odd = "Liste des comètes, mise à jour du jour\n";
  struct Case {
    int comets;
    int odd;
    int blank;
    SourceLayout layout;
  };
  const Case cases[] = {
      {1, 0, 0, SourceLayout::Skymap},         {1, 1, 0, SourceLayout::Skymap},
      {1, 0, 1, SourceLayout::Skymap},         {1, 2, 0, SourceLayout::PartlySkymap},
      {1, 1, 1, SourceLayout::PartlySkymap},   {1, 0, 2, SourceLayout::SkymapWithBlankLines},
      {47, 2, 0, SourceLayout::PartlySkymap},  {48, 2, 0, SourceLayout::Skymap},
      {48, 1, 1, SourceLayout::Skymap},        {47, 2, 1, SourceLayout::PartlySkymap},
      {47, 3, 0, SourceLayout::PartlySkymap},  {97, 3, 0, SourceLayout::Skymap},
      {96, 4, 0, SourceLayout::PartlySkymap},  {97, 0, 3, SourceLayout::Skymap},
      {96, 0, 4, SourceLayout::SkymapWithBlankLines},  {0, 1, 0, SourceLayout::Unknown},
      {0, 0, 3, SourceLayout::Empty},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.comets) + " comets, " + std::to_string(c.odd) + " odd lines, " +
                 std::to_string(c.blank) + " blank lines");
    // The odd lines first, the blank ones last: where they stand does not
    // matter.
    std::vector<std::string> lines(static_cast<std::size_t>(c.odd), odd);
    lines.insert(lines.end(), static_cast<std::size_t>(c.comets), comet);
    lines.insert(lines.end(), static_cast<std::size_t>(c.blank), " \t\n");
    const SkymapRecogniser recogniser = RecogniserOf(lines);
    EXPECT_STREQ(LayoutName(recogniser.Layout()), LayoutName(c.layout));
    EXPECT_EQ(recogniser.BlankLineCount(), static_cast<std::uint64_t>(c.blank));
  }
}

TEST(SkymapCheck, KeepsTheFirstUnfitLinesWithTheirNumbers) {
  const std::string comet = Sample().substr(0, Sample().find('\n') + 1);
  // Longer than kKeptLineLength, so that the kept text has to be cut and marked as such.
  const std::string longLine = std::string(150, 'x') + "\n";
  const std::vector<std::string> lines = {"\n",   comet, "en-t\xEAte\n", comet, "\x01\x02 contr\xF4le\n",
                                          "\n",   longLine, "quatri\xE8me\n", "cinqui\xE8me\n", "sixi\xE8me\n"};
  const SkymapRecogniser recogniser = RecogniserOf(lines);
  EXPECT_EQ(recogniser.LineCount(), 10u);
  EXPECT_EQ(recogniser.NonBlankLineCount(), 8u);
  EXPECT_EQ(recogniser.SkymapLineCount(), 2u);
  EXPECT_EQ(recogniser.UnfitLineCount(), 6u);
  EXPECT_EQ(recogniser.BlankLineCount(), 2u);
  // Stops the test when it fails, because the loop below reads that many kept lines.
  ASSERT_EQ(recogniser.KeptLineCount(), SkymapRecogniser::kKeptLineCount);
  struct Expected {
    std::uint64_t number;
    std::string text;
    bool cut;
  };
  // Numbers start at 1 and count blank lines and comets too, so a user can find the line in an
  // editor. The texts come without their line feed but with control bytes as they were. The loop
  // indexes this table up to kKeptLineCount, so it needs a row for each kept line.
  const Expected expected[] = {{3, "en-t\xEAte", false},
                               {5, "\x01\x02 contr\xF4le", false},
                               {7, std::string(SkymapRecogniser::kKeptLineLength, 'x'), true},
                               {8, "quatri\xE8me", false},
                               {9, "cinqui\xE8me", false}};
  for (std::size_t i = 0; i < SkymapRecogniser::kKeptLineCount; ++i) {
    const SkymapRecogniser::UnfitLine& kept = recogniser.KeptLine(i);
    EXPECT_EQ(kept.number, expected[i].number) << i;
    // Built from pointer and length, so the comparison covers exactly the bytes the recogniser
    // says it kept.
    EXPECT_EQ(std::string(kept.text, kept.length), expected[i].text) << i;
    EXPECT_EQ(kept.cut, expected[i].cut) << i;
  }
}

// ---------------------------------------------------------------------------
// Single lines.

// The definition of a Skymap line, written out once more as plainly as
// possible, for comparing the recogniser's with.
bool ReferenceIsSkymapLine(const std::string& line) {
  // The field has to come back without the blanks around it, since both tests below refuse a
  // blank: " -43" is a good year only as "-43".
  const auto field = [&](std::size_t first, std::size_t count) {
    return std::string(ColumnText(line, first, count));
  };
  const auto isWhole = [](const std::string& text, bool minus, int low, int high) {
    // Only one sign is taken off, so "--5" and a lone "-" are refused. The range then applies to
    // the digits without their sign: the year -43 is tested as 43 within 0 to 9999.
    std::string digits = text;
    if (minus && !digits.empty() && digits[0] == '-') digits.erase(0, 1);
    if (digits.empty() || digits.find_first_not_of("0123456789") != std::string::npos) return false;
    // Cannot throw: only digits are left, and the widest field has four of them.
    const int value = std::stoi(digits);
    return value >= low && value <= high;
  };
  const auto isNumber = [](const std::string& text) {
    // The number must fill the whole field. "0.92abcd" starts with one but goes on after it, and
    // so does "0.9 0.99".
    return !text.empty() && ScanLeadingNumber(text).length == text.size();
  };
  // The size is tested before columns 57 and 58 are indexed, and && stops there for a shorter
  // line. These two are read from the line itself, not as a trimmed field, so a blank after the
  // point is refused.
  return isWhole(field(47, 4), true, 0, 9999) && isWhole(field(52, 2), false, 1, 12) &&
         isWhole(field(55, 2), false, 1, 31) && line.size() > 58 && line[57] == '.' &&
         line[58] >= '0' && line[58] <= '9' && isNumber(field(64, 8)) && isNumber(field(79, 8));
}

// Columns count from 0: the year stands at 47, the month at 52, the day at 55, the point at 57, q
// at 64 and e at 79. The replacements and cuts below rely on these positions.
const std::string kLine =
    "C/1995 O1 Hale-Bopp                            1997 03 29.0284  0.925995       0.994895 "
    "130.7313 281.8097  89.7335  -2.0   4.0\n";

// Overwrites as many characters as `text` has, so the columns behind it keep their places: " -43"
// at 47 takes the place of "1997" and nothing moves. A shorter text changes only part of a field.
std::string Replaced(std::string line, std::size_t at, const std::string& text) {
  return line.replace(at, text.size(), text);
}

TEST(SkymapLine, FieldsThatMakeOrBreakALine) {
  struct Case {
    const char* what;
    std::string line;
    bool skymap;
  };
  // The cuts mark where e begins and ends: 87 characters hold all of columns 79 to 86, 81 leave
  // "0.", which still counts as a number, and 78 leave no e at all.
  const Case cases[] = {
      {"the usual line", kLine, true},
      {"without its line feed", kLine.substr(0, kLine.size() - 1), true},
      {"ending after the e column", kLine.substr(0, 87), true},
      {"e cut after two characters", kLine.substr(0, 81), true},
      {"a blank name", Replaced(kLine, 0, std::string(47, ' ')), true},
      {"a year before our era", Replaced(kLine, 47, " -43"), true},
      {"a year of three digits", Replaced(kLine, 47, " 837"), true},
      {"a month of one digit", Replaced(kLine, 52, " 3"), true},
      {"a day of one digit", Replaced(kLine, 55, " 9"), true},
      {"a q with an exponent", Replaced(kLine, 64, "9.26e-01"), true},
      {"a q without leading digit", Replaced(kLine, 64, "   .9259"), true},
      {"a negative e", Replaced(kLine, 79, "-0.99489"), true},
      {"month 13", Replaced(kLine, 52, "13"), false},
      {"month 00", Replaced(kLine, 52, "00"), false},
      {"day 32", Replaced(kLine, 55, "32"), false},
      {"day 00", Replaced(kLine, 55, "00"), false},
      {"no point in column 57", Replaced(kLine, 57, "0"), false},
      {"no digit after the point", Replaced(kLine, 58, " "), false},
      {"a year with a letter", Replaced(kLine, 47, "19x7"), false},
      {"a blank year", Replaced(kLine, 47, "    "), false},
      {"letters in q", Replaced(kLine, 64, "0.92abcd"), false},
      {"a blank q", Replaced(kLine, 64, "        "), false},
      {"two numbers in e", Replaced(kLine, 79, "0.9 0.99"), false},
      {"a line that ends before e", kLine.substr(0, 78), false},
      {"a blank line", "\n", false},
      {"an empty line", "", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsSkymapLine(c.line), c.skymap) << c.what << ": " << c.line;
    // The reference is held to the same table, so that the column-by-column test below compares
    // with something checked by hand.
    EXPECT_EQ(ReferenceIsSkymapLine(c.line), c.skymap) << "reference, " << c.what;
  }
}

// The shortcuts for the usual line (64-bit words, and SSE2 where there is
// one) accept it, and accept nothing that the definition refuses.
void ExpectShortcutsWithinTheDefinition(const std::string& line) {
  // One direction only: a shortcut may refuse a good line, such as one with a one-digit month, but
  // must not accept a bad one.
  const bool skymap = ReferenceIsSkymapLine(line);
  EXPECT_TRUE(skymap || !skymap_line::IsUsualSkymapLineByWords(line)) << "words: " << line;
#if defined(__SSE2__)
  EXPECT_TRUE(skymap || !skymap_line::IsUsualSkymapLineByVectors(line)) << "vectors: " << line;
#endif
}

// Every column of the usual line, changed to each of a set of characters
// that matter to the fields (the neighbours of the digits, '/' and ':',
// among them), and lines cut at every length: the test with its shortcut
// must agree with the definition everywhere.
TEST(SkymapLine, AgreesWithTheDefinitionAtEveryColumn) {
  // Without this the one-way check would prove little: a shortcut that refused every line would
  // pass it.
  EXPECT_TRUE(skymap_line::IsUsualSkymapLineByWords(kLine));
#if defined(__SSE2__)
  EXPECT_TRUE(skymap_line::IsUsualSkymapLineByVectors(kLine));
#endif
  const std::string replacements = std::string(" .-+e0159x\t\n\r\xE9/:", 17) + std::string(1, '\0');
  for (std::size_t column = 0; column < kLine.size(); ++column) {
    for (const char c : replacements) {
      std::string line = kLine;
      line[column] = c;
      // An assertion, so the first disagreement ends the test instead of flooding the output with
      // hundreds more.
      ASSERT_EQ(IsSkymapLine(line), ReferenceIsSkymapLine(line)) << "column " << column << ": " << line;
      ExpectShortcutsWithinTheDefinition(line);
    }
  }
  // Runs from the empty line to the whole one, so each field is met absent, cut short and
  // complete.
  for (std::size_t length = 0; length <= kLine.size(); ++length) {
    const std::string line = kLine.substr(0, length);
    ASSERT_EQ(IsSkymapLine(line), ReferenceIsSkymapLine(line)) << "length " << length;
    ExpectShortcutsWithinTheDefinition(line);
  }
  // Months and days at the edges of their ranges, both shortcuts and the
  // definition alike.
  for (const char* monthDay : {"0101", "1231", "0001", "1301", "0100", "0132", "0931", "1031", "1200", "0230"}) {
    std::string line = kLine;
    // The first two characters are the month and the next two the day: "1231" gives month 12 and
    // day 31.
    line.replace(52, 2, monthDay, 2);
    line.replace(55, 2, monthDay + 2, 2);
    // Here the shortcuts must agree both ways, as the line keeps its usual shape and only the
    // values change. Days run from 1 to 31 whatever the month, so "0230" and "0931" are accepted,
    // while "0001", "1301", "0100" and "0132" are refused.
    const bool skymap = ReferenceIsSkymapLine(line);
    EXPECT_EQ(IsSkymapLine(line), skymap) << monthDay;
    EXPECT_EQ(skymap_line::IsUsualSkymapLineByWords(line), skymap) << monthDay;
#if defined(__SSE2__)
    EXPECT_EQ(skymap_line::IsUsualSkymapLineByVectors(line), skymap) << monthDay;
#endif
  }
}

}  // namespace
}  // namespace velorin
