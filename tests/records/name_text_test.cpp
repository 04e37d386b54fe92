// The escaping of names for a terminal, on both builds, and their
// conversion from Windows-1252 for the CSV.

#include "name_text.h"

#include <gtest/gtest.h>

#include <string>

namespace velorin {
namespace {

TEST(VisibleNames, ControlBytesAreExactlyTheseOnThisBuild) {
  // The counter is an int because an unsigned char would wrap from 255 back to 0 and the loop
  // would never end.
  for (int byte = 0; byte < 256; ++byte) {
    bool expected = byte < 0x20 || byte == 0x7F;
#ifdef _WIN32
    // Windows-1252 shows the rest of 0x80-0x9F as letters and signs.
    expected = expected || byte == 0x81 || byte == 0x8D || byte == 0x8F || byte == 0x90 || byte == 0x9D;
#else
    // Outside Windows the whole range 0x80-0x9F counts as control bytes, even where such a byte is
    // the second half of a UTF-8 character. The bytes are judged one at a time, with no decoding.
    expected = expected || (byte >= 0x80 && byte <= 0x9F);
#endif
    EXPECT_EQ(IsShownAsEscape(static_cast<unsigned char>(byte)), expected) << "byte " << byte;
  }
}

struct NameCase {
  const char* what;
  std::string bytes;
  std::string visible;
};

TEST(VisibleNames, EscapesControlBytesAndBackslashesOnly) {
  using namespace std::string_literals;
  // A std::string built from a plain literal stops at the first NUL, so the case that starts with
  // one needs the s suffix to keep its four bytes. Literals such as "\x9B" "31m" are split because
  // a hex escape takes in every hex digit that follows it.
  const NameCase cases[] = {
      {"an ordinary name", "C/1995 O1 Hale-Bopp", "C/1995 O1 Hale-Bopp"},
      {"Windows-1252 letters", "Com\xE8te \xE9\xE0\xFF\xA0", "Com\xE8te \xE9\xE0\xFF\xA0"},
      {"a screen-clearing sequence", "A\x1B[2JB", "A\\x1b[2JB"},
      {"a title-setting sequence", "\x1B]0;pris\x07", "\\x1b]0;pris\\x07"},
      {"a carriage return that would overwrite the line", "Vrai\rFaux", "Vrai\\x0dFaux"},
      {"NUL, tab, DEL and 0x1F", "\0\t\x7F\x1F"s, "\\x00\\x09\\x7f\\x1f"},
      {"a backslash", "a\\b", "a\\\\b"},
      {"a name that looks like an escape", "\\x1b", "\\\\x1b"},
      {"an undefined Windows-1252 byte", "\x81", "\\x81"},
#ifdef _WIN32
      {"the euro sign and quotes of Windows-1252", "\x80\x91\x92\x9B", "\x80\x91\x92\x9B"},
#else
      {"8-bit controls (0x9B is CSI)", "\x9B" "31m\x80\x9F", "\\x9b31m\\x80\\x9f"},
      {"UTF-8 of the C1 control CSI", "\xC2\x9B" "2J", "\xC2\\x9b2J"},
#endif
      {"nothing", "", ""},
  };
  for (const NameCase& c : cases) {
    // The text already in the string shows that AppendName adds to the end and neither clears nor
    // escapes what was there.
    std::string visible = "avant|";
    AppendName(visible, c.bytes, NameForm::Visible);
    EXPECT_EQ(visible, "avant|" + c.visible) << c.what;
    std::string stored = "avant|";
    AppendName(stored, c.bytes, NameForm::AsStored);
    EXPECT_EQ(stored, "avant|" + c.bytes) << c.what;
  }
}

// A path is shown as a name is, but for the backslash that separates the
// folders of a Windows path.
TEST(VisiblePaths, ShowControlBytesAsNamesDo) {
  const NameCase cases[] = {
      {"an ordinary path", "/srv/orbilune/velorin.bin", "/srv/orbilune/velorin.bin"},
      {"a screen-clearing file name", "/tmp/A\x1B[2J.txt", "/tmp/A\\x1b[2J.txt"},
      {"a line feed in a folder's name", "/tmp/deux\nlignes/velorin.bin", "/tmp/deux\\x0alignes/velorin.bin"},
#ifdef _WIN32
      {"a Windows path keeps its backslashes", "C:\\Orbilune\\Bases\x07\\", "C:\\Orbilune\\Bases\\x07\\"},
#else
      {"a backslash in a file name", "/tmp/a\\b", "/tmp/a\\\\b"},
#endif
  };
  for (const NameCase& c : cases) {
    EXPECT_EQ(ShownPath(c.bytes, NameForm::Visible), c.visible) << c.what;
    EXPECT_EQ(ShownPath(c.bytes, NameForm::AsStored), c.bytes) << c.what;
  }
}

// The visible form reads back to the bytes: every backslash starts either
// "\\" or "\xHH", and no control byte is left.
TEST(VisibleNames, VisibleFormIsUnambiguousForEveryByte) {
  std::string all;
  for (int byte = 0; byte < 256; ++byte) all += static_cast<char>(byte);
  std::string visible;
  // The added text is itself made of backslashes, and its start looks like an escape. Were its
  // first backslash not doubled, the loop below would read \x41 back as the letter A.
  AppendName(visible, all + "\\x41\\\\", NameForm::Visible);
  std::string decoded;
  for (std::size_t i = 0; i < visible.size(); ++i) {
    const auto byte = static_cast<unsigned char>(visible[i]);
    ASSERT_FALSE(IsShownAsEscape(byte)) << "raw control byte at " << i;
    if (visible[i] != '\\') {
      decoded += visible[i];
    } else if (visible.compare(i, 2, "\\\\") == 0) {
      decoded += '\\';
      ++i;
    } else {
      ASSERT_EQ(visible.compare(i, 2, "\\x"), 0) << "at " << i;
      // Just two digits are read, so a digit that belongs to the name after the escape stays out
      // of the value: \x1b gives 27. With the loop's own step, i += 3 moves past the four
      // characters of the escape.
      decoded += static_cast<char>(std::stoi(visible.substr(i + 2, 2), nullptr, 16));
      i += 3;
    }
  }
  EXPECT_EQ(decoded, all + "\\x41\\\\");
}

}  // namespace
}  // namespace velorin
