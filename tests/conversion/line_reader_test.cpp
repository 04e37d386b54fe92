#include "line_reader.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "file_handle.h"
#include "test_files.h"

namespace velorin {
namespace {

using test::ScratchFolder;
using test::WriteFileBytes;
using Lines = std::vector<std::string>;

constexpr std::size_t kBuffer = LineReader::kBufferSize;

class LineReaderTest : public ::testing::Test {
 protected:
  // Every line LineReader returns for a file holding `bytes`, the same with
  // either search of the lines (checked here).
  Lines ReadAll(const std::string& bytes) {
    const std::string path = m_folder.File("source.txt");
    EXPECT_TRUE(WriteFileBytes(path, bytes));
    const Lines lines = ReadAllWith(path, LineReader::Scan::kWidest);
    EXPECT_EQ(ReadAllWith(path, LineReader::Scan::kNarrow), lines) << "the narrow search reads other lines";
    return lines;
  }

  Lines ReadAllWith(const std::string& path, LineReader::Scan scan) {
    FileHandle file = OpenForBinaryRead(path);
    EXPECT_TRUE(file);
    if (!file) return {};
    LineReader reader(file.get(), scan);
    Lines lines;
    std::string_view line;
    while (reader.ReadLine(line)) lines.emplace_back(line);
    EXPECT_FALSE(reader.ReadFailed());
    // At the end the reader stays at the end.
    EXPECT_FALSE(reader.ReadLine(line));
    return lines;
  }

  ScratchFolder m_folder;
};

struct ReaderCase {
  const char* what;
  std::string bytes;
  Lines expected;
};

std::string Repeat(std::size_t count, char c = 'x') { return std::string(count, c); }

TEST_F(LineReaderTest, TextModeLines) {
  using namespace std::string_literals;
  const ReaderCase cases[] = {
      {"empty file", "", {}},
      {"only a line feed", "\n", {"\n"}},
      {"LF lines", "ab\ncd\n", {"ab\n", "cd\n"}},
      {"CR LF reads as LF", "ab\r\ncd\r\n", {"ab\n", "cd\n"}},
      {"a lone CR stays", "a\rb\n", {"a\rb\n"}},
      {"CR CR LF", "a\r\r\n", {"a\r\n"}},
      {"LF CR", "a\n\rb\n", {"a\n", "\rb\n"}},
      {"CR as the last byte stays", "ab\r", {"ab\r"}},
      {"no final line end", "ab\ncd", {"ab\n", "cd"}},
      {"Ctrl-Z ends the input", "ab\ncd\x1A" "ef\ngh\n", {"ab\n", "cd"}},
      {"Ctrl-Z first", "\x1A" "ab\n", {}},
      {"CR before Ctrl-Z stays", "ab\r\x1A\n", {"ab\r"}},
      {"NUL ends the text, the read goes on to the LF", "ab\0cd\nef\n"s, {"ab", "ef\n"}},
      {"a read of NUL and LF is an empty line", "\0\n"s, {""}},
      {"NUL, then more than 499 characters", "\0"s + Repeat(600) + "\n", {"", Repeat(102) + "\n"}},
      {"498 characters and LF: one line", Repeat(498) + "\n", {Repeat(498) + "\n"}},
      {"499 characters and LF: the LF is read on its own", Repeat(499) + "\n", {Repeat(499), "\n"}},
      {"500 characters and LF", Repeat(500) + "\n", {Repeat(499), "x\n"}},
      {"998 characters and LF", Repeat(998) + "\n", {Repeat(499), Repeat(499), "\n"}},
      {"498 characters and CR LF: the pair counts as one", Repeat(498) + "\r\n", {Repeat(498) + "\n"}},
      {"499 characters and CR LF", Repeat(499) + "\r\n", {Repeat(499), "\n"}},
      {"499 characters without line end", Repeat(499), {Repeat(499)}},
      {"a UTF-8 byte-order mark first is skipped", "\xEF\xBB\xBF" "ab\r\ncd\n", {"ab\n", "cd\n"}},
      {"a byte-order mark alone is an empty file", "\xEF\xBB\xBF", {}},
      {"a byte-order mark then a line end", "\xEF\xBB\xBF\r\n", {"\n"}},
      {"only the first of two byte-order marks", "\xEF\xBB\xBF\xEF\xBB\xBF" "ab\n", {"\xEF\xBB\xBF" "ab\n"}},
      {"a byte-order mark on a later line is text", "ab\n\xEF\xBB\xBF" "cd\n", {"ab\n", "\xEF\xBB\xBF" "cd\n"}},
      {"two bytes of the mark are text", "\xEF\xBB" "ab\n", {"\xEF\xBB" "ab\n"}},
      {"a UTF-16 byte-order mark is text", "\xFF\xFE" "a\0\n\0"s, {"\xFF\xFE" "a", ""}},
  };
  for (const ReaderCase& c : cases) EXPECT_EQ(ReadAll(c.bytes), c.expected) << c.what;
}

// Lines of 100 characters up to `end` bytes, then a line of the remaining
// length: the byte after it lies at `end`.
std::string FillTo(std::size_t end, Lines& expected) {
  std::string bytes;
  while (end - bytes.size() > 101) {
    bytes += Repeat(100, 'a') + "\n";
    expected.push_back(Repeat(100, 'a') + "\n");
  }
  bytes += Repeat(end - bytes.size(), 'b');
  return bytes;
}

// A CR as the last byte of the first buffer fill: what follows it, the first
// byte of the second fill, decides what it is.
TEST_F(LineReaderTest, CrAtTheBufferBoundary) {
  struct BoundaryCase {
    const char* what;
    std::string after;        // the bytes from the CR on
    std::string lastLineEnd;  // what the line of the CR ends with
    Lines following;          // the lines after it
  };
  const BoundaryCase cases[] = {
      {"an LF after it makes CR LF one line feed", "\r\ntail\r\n", "\n", {"tail\n"}},
      {"a lone CR stays", "\rz\n", "\rz\n", {}},
      {"a Ctrl-Z after it ends the input, the CR stays", "\r\x1A" "after\n", "\r", {}},
  };
  for (const BoundaryCase& c : cases) {
    Lines expected;
    std::string bytes = FillTo(kBuffer - 1, expected);
    const std::string lastLine = bytes.substr(bytes.rfind('\n') + 1);
    bytes += c.after;
    expected.push_back(lastLine + c.lastLineEnd);
    expected.insert(expected.end(), c.following.begin(), c.following.end());
    ASSERT_EQ(bytes[kBuffer - 1], '\r') << c.what;
    EXPECT_EQ(ReadAll(bytes), expected) << c.what;
  }
}

// Whole lines up to `end` bytes, the last ending in LF right before `end`:
// the next line starts at `end`.
std::string LinesUpTo(std::size_t end, Lines& expected) {
  std::string bytes = FillTo(end - 1, expected);
  expected.push_back(bytes.substr(bytes.rfind('\n') + 1) + "\n");
  return bytes + "\n";
}

TEST_F(LineReaderTest, CrLfAcrossTheBufferBoundaryEndingAFullPiece) {
  // The CR is the 499th character of a read and the last byte of the first
  // buffer fill; its LF, first of the next fill, makes it the read's line
  // feed, not a character of its own followed by a line of its own. Once
  // as a line of 498 characters, once as the second piece of a longer line.
  struct BoundaryCase {
    const char* what;
    std::size_t piecesBefore;
  };
  for (const BoundaryCase c : {BoundaryCase{"a line of 498 characters", 0},
                               BoundaryCase{"the second piece of a line", 1}}) {
    Lines expected;
    const std::size_t lineStart = kBuffer - 499 * (c.piecesBefore + 1);
    std::string bytes = LinesUpTo(lineStart, expected);
    for (std::size_t piece = 0; piece < c.piecesBefore; ++piece) {
      bytes += Repeat(499, 'p');
      expected.push_back(Repeat(499, 'p'));
    }
    bytes += Repeat(498, 'c') + "\r\n" + "tail\r\n";
    expected.push_back(Repeat(498, 'c') + "\n");
    expected.push_back("tail\n");
    ASSERT_EQ(bytes[kBuffer - 1], '\r') << c.what;
    ASSERT_EQ(bytes[kBuffer], '\n') << c.what;
    EXPECT_EQ(ReadAll(bytes), expected) << c.what;
  }
}

TEST_F(LineReaderTest, LongLinePiecesAcrossTheBufferBoundary) {
  // A physical line of more than 1000 characters that starts in the first
  // buffer fill comes in pieces of 499 as everywhere else.
  Lines expected;
  std::string bytes = FillTo(kBuffer - 100, expected);
  const std::string line = bytes.substr(bytes.rfind('\n') + 1) + Repeat(1000, 'c') + "\n";
  bytes += Repeat(1000, 'c') + "\n";
  for (std::size_t pos = 0; pos < line.size(); pos += 499) expected.push_back(line.substr(pos, 499));
  ASSERT_EQ(expected.back().back(), '\n');
  EXPECT_EQ(ReadAll(bytes), expected);
}

// Windows text mode applied to a whole file at once, then cut the way
// fgets into 500 bytes cuts it: an independent model of what the streaming
// reader must return.
Lines TextModeModel(const std::string& bytes) {
  std::string text;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == '\x1A') break;
    if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') continue;
    text += bytes[i];
  }
  Lines lines;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t length = text.find('\n', pos);
    length = length == std::string::npos ? text.size() - pos : length - pos + 1;
    if (length > 499) length = 499;
    std::string piece = text.substr(pos, length);
    lines.push_back(piece.substr(0, piece.find('\0')));
    pos += length;
  }
  return lines;
}

TEST_F(LineReaderTest, MatchesTheTextModeModelOnRandomFiles) {
  std::mt19937 random(7);
  // Besides the bytes that matter to text mode, other control bytes and
  // bytes from 0x80 on, which the reader must not mistake for them.
  const char alphabet[] = {'a', 'b', ' ', '\r', '\n', '\0', '.', '\t', '\x1F', '\xE9'};
  for (int round = 0; round < 20; ++round) {
    std::string bytes;
    const std::size_t size = 3 * kBuffer + random() % kBuffer;
    // Long runs give pieces of 499; short ones many CRs, NULs and line ends
    // in every line and buffer fill.
    const std::size_t longestRun = round % 4 < 2 ? 700 : 40;
    while (bytes.size() < size) {
      // Runs of ordinary text with line ends, CRs and NULs between them.
      bytes.append(random() % longestRun, 'a');
      bytes += alphabet[random() % sizeof alphabet];
      if (random() % 3 == 0) bytes += "\r\n";
    }
    if (round % 2 == 0) bytes[bytes.size() - random() % 1000 - 1] = '\x1A';
    const Lines expected = TextModeModel(bytes);
    const Lines lines = ReadAll(bytes);
    ASSERT_EQ(lines.size(), expected.size()) << "round " << round;
    for (std::size_t i = 0; i < lines.size(); ++i) ASSERT_EQ(lines[i], expected[i]) << "round " << round << " line " << i;
  }
}

// The line is searched 64, 32 or 16 bytes at a time, then byte by byte:
// each character that matters to text mode, at every place of the first
// 140 bytes of a line (the first and last of each step, and the bytes past
// them), and at the first and last places of each step in the last bytes of
// the buffer's first fill, where the search ends early.
TEST_F(LineReaderTest, EachControlCharacterAtEveryPlaceOfALine) {
  const char controls[] = {'\n', '\r', '\0', '\x1A', '\x1F', '\t'};
  for (const char control : controls) {
    for (std::size_t at = 0; at < 140; ++at) {
      std::string line = Repeat(200, 'a') + "\r\n";
      line[at] = control;
      const std::string bytes = "first\r\n" + line + "next\r\n";
      ASSERT_EQ(ReadAll(bytes), TextModeModel(bytes)) << "byte " << int(control) << " at " << at;
    }
  }
  for (const char control : controls) {
    for (const std::size_t fromEnd : {1, 2, 3, 15, 16, 17, 31, 32, 33, 63, 64, 65, 127, 128, 129}) {
      Lines ignored;
      std::string bytes = LinesUpTo(kBuffer - 300, ignored) + Repeat(400, 'b') + "\r\n";
      bytes[kBuffer - fromEnd] = control;
      ASSERT_EQ(ReadAll(bytes), TextModeModel(bytes)) << "byte " << int(control) << " " << fromEnd
                                                      << " bytes before the end of the fill";
    }
  }
}

TEST_F(LineReaderTest, ForEachElementLineSeesTheSameLines) {
  const std::string path = m_folder.File("elements.txt");
  ASSERT_TRUE(WriteFileBytes(path, "one\r\ntwo\rthree\n\x1A" "four\n"));
  Lines lines;
  EXPECT_EQ(ForEachElementLine(path, [&](std::string_view line) { lines.emplace_back(line); }),
            ReadOutcome::Completed);
  EXPECT_EQ(lines, (Lines{"one\n", "two\rthree\n"}));
}

TEST_F(LineReaderTest, ForEachElementLineReportsAMissingFile) {
  int calls = 0;
  EXPECT_EQ(ForEachElementLine(m_folder.File("missing.txt"), [&](std::string_view) { ++calls; }),
            ReadOutcome::OpenFailed);
  EXPECT_EQ(calls, 0);
}

TEST_F(LineReaderTest, AFolderCannotBeReadAsElementFile) {
  int calls = 0;
  const ReadOutcome outcome = ForEachElementLine(m_folder.Path(), [&](std::string_view) { ++calls; });
#ifdef _WIN32
  EXPECT_EQ(outcome, ReadOutcome::OpenFailed);  // the Windows C library does not open folders
#else
  EXPECT_EQ(outcome, ReadOutcome::ReadFailed);  // opening works, reading fails
#endif
  EXPECT_EQ(calls, 0);
}

}  // namespace
}  // namespace velorin
