// The program's texts: printf into a string, and columns padded by letters.

#include "text_format.h"

#include <gtest/gtest.h>

#include <string>

namespace velorin {
namespace {

TEST(FormatText, IsWhatPrintfWrites) {
  EXPECT_EQ(FormatText("%llu %s dans %s\n", 33ull, "enregistrements \xE9" "crits", "C:\\x"),
            "33 enregistrements \xE9" "crits dans C:\\x\n");
  EXPECT_EQ(FormatText("%s", ""), "");
  EXPECT_EQ(FormatText("%*s|%-4s|%c", 5, "ab", "c", '\\'), "   ab|c   |\\");
  // Longer than any buffer a formatter might start with.
  const std::string path(5000, 'p');
  EXPECT_EQ(FormatText("<%s>", path.c_str()), "<" + path + ">");
}

// The program's own texts: UTF-8 natively, where "é" takes two bytes, and
// Windows-1252 in the Windows build; a column is as wide in letters either way.
TEST(AppendPadded, PadsByLettersNotBytes) {
  struct Case {
    const char* text;
    std::size_t width;
    Alignment alignment;
    const char* expected;
  };
  const Case cases[] = {
      {"périhélie", 12, Alignment::Right, "   périhélie"},
      {"long. nœud", 12, Alignment::Left, "long. nœud  "},
      {"e", 1, Alignment::Right, "e"},
      {"trop large", 4, Alignment::Left, "trop large"},
      {"", 3, Alignment::Right, "   "},
  };
  for (const Case& c : cases) {
    std::string out = "|";
    AppendPadded(out, c.text, c.width, c.alignment);
    EXPECT_EQ(out, std::string("|") + c.expected) << c.text;
  }
  EXPECT_EQ(TextWidth("comètes"), 7u);
}

}  // namespace
}  // namespace velorin
