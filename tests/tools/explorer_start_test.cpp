// When velorin-convert, started without arguments, shows its help and waits
// for a key: the consoles it meets, as the system describes them.
#include "explorer_start.h"

#include <gtest/gtest.h>

namespace velorin {
namespace {

// Rows fill this by position, the inner braces going to `situation` in the order noted beside it.
// Bools and the count convert silently, so reordering fields could change a case and still
// compile.
struct SituationCase {
  const char* startedFrom;
  ConsoleSituation situation;  // window, visible, processes, input, output
  bool waits;
};

// Only the first row expects a wait; the others each change at least one of its values. The
// process count must be exactly 1: 2 and 3 mean a shared console, and 0, an unreadable list, must
// not pass as "fewer than two".
TEST(ExplorerStart, WaitsOnlyAloneOnAConsoleWindowThatAPersonSees) {
  const SituationCase cases[] = {
      {"a double click in Explorer: a new console window of its own",
       {true, true, 1, true, true},
       true},
      {"a command prompt: cmd.exe shares the console", {true, true, 2, true, true}, false},
      {"a batch file run from a prompt: cmd.exe and the script's cmd.exe",
       {true, true, 3, true, true},
       false},
      {"a hidden console window: a scheduled task in the background, a pseudoconsole "
       "(Windows Terminal, ssh), whose window is never shown",
       {true, false, 1, true, true},
       false},
      {"a program that starts it without a window (CREATE_NO_WINDOW)",
       {false, false, 1, true, true},
       false},
      {"no console at all (DETACHED_PROCESS)", {false, false, 0, false, false}, false},
      {"the console's process list could not be read", {true, true, 0, true, true}, false},
      {"a window of its own, input from a file: no key can be read",
       {true, true, 1, false, true},
       false},
      {"a window of its own, output into a file: no help to read",
       {true, true, 1, true, false},
       false},
  };
  for (const SituationCase& c : cases) {
    // EXPECT lets the remaining rows run after a failure, and the label tells which one failed.
    EXPECT_EQ(IsAloneOnAVisibleConsole(c.situation), c.waits) << c.startedFrom;
  }
}

// The rows sit on the edges of the refused codes: 0x5B and 0x5C are refused but 0x5D closes, and
// 0xA0 and 0xA5 are refused but 0xA6 closes. Enter appears twice with the same code, so only
// `down` can tell its press from its release.
TEST(ExplorerStart, AnyKeyButAModifierOrALockAloneCloses) {
  struct KeyCase {
    const char* key;
    bool down;
    unsigned virtualKey;
    bool closes;
  };
  const KeyCase cases[] = {
      {"Enter", true, 0x0D, true},
      {"Space", true, 0x20, true},
      {"A", true, 0x41, true},
      {"Escape", true, 0x1B, true},
      {"F1", true, 0x70, true},
      {"the menu key", true, 0x5D, true},
      {"the release of Enter", false, 0x0D, false},
      {"Shift", true, 0x10, false},
      {"Ctrl", true, 0x11, false},
      {"Alt (of Alt+Tab)", true, 0x12, false},
      {"Caps Lock", true, 0x14, false},
      {"left Windows key", true, 0x5B, false},
      {"right Windows key", true, 0x5C, false},
      {"Num Lock", true, 0x90, false},
      {"Scroll Lock", true, 0x91, false},
      {"left Shift", true, 0xA0, false},
      {"right Alt (AltGr)", true, 0xA5, false},
      {"the key after the sided modifiers", true, 0xA6, true},
  };
  for (const KeyCase& c : cases) {
    EXPECT_EQ(IsKeyThatCloses(c.down, c.virtualKey), c.closes) << c.key;
  }
}

}  // namespace
}  // namespace velorin
