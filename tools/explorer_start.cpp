#include "explorer_start.h"

#ifdef _WIN32
#include <windows.h>

#include "console_output.h"
#endif

namespace velorin {

namespace {

// Windows' virtual-key codes of the keys that only modify or toggle others.
constexpr unsigned kShift = 0x10;
constexpr unsigned kControl = 0x11;
constexpr unsigned kAlt = 0x12;
constexpr unsigned kCapsLock = 0x14;
constexpr unsigned kLeftWindows = 0x5B;
constexpr unsigned kRightWindows = 0x5C;
constexpr unsigned kNumLock = 0x90;
constexpr unsigned kScrollLock = 0x91;
constexpr unsigned kLeftShift = 0xA0;  // to 0xA5, right Alt: the sided forms
constexpr unsigned kRightAlt = 0xA5;

#ifdef _WIN32
static_assert(kShift == VK_SHIFT && kControl == VK_CONTROL && kAlt == VK_MENU &&
                  kCapsLock == VK_CAPITAL && kLeftWindows == VK_LWIN && kRightWindows == VK_RWIN &&
                  kNumLock == VK_NUMLOCK && kScrollLock == VK_SCROLL && kLeftShift == VK_LSHIFT &&
                  kRightAlt == VK_RMENU,
              "the virtual-key codes are Windows' own");
#endif

}  // namespace

bool IsAloneOnAVisibleConsole(const ConsoleSituation& situation) noexcept {
  return situation.hasWindow && situation.windowVisible && situation.processes == 1 &&
         situation.inputIsConsole && situation.outputIsConsole;
}

bool IsKeyThatCloses(bool keyDown, unsigned virtualKey) noexcept {
  if (!keyDown) return false;
  switch (virtualKey) {
    case kShift:
    case kControl:
    case kAlt:
    case kCapsLock:
    case kLeftWindows:
    case kRightWindows:
    case kNumLock:
    case kScrollLock:
      return false;
    default:
      return virtualKey < kLeftShift || virtualKey > kRightAlt;
  }
}

#ifdef _WIN32

namespace {

bool IsConsole(DWORD standardHandle) noexcept {
  DWORD mode = 0;
  return GetConsoleMode(GetStdHandle(standardHandle), &mode) != 0;
}

}  // namespace

bool AloneOnAVisibleConsole() noexcept {
  ConsoleSituation situation;
  // "The return value is a handle to the window used by the console
  // associated with the calling process or NULL if there is no such
  // associated console." Hosted in a pseudoconsole (Windows Terminal, a
  // remote session), it "returns a window handle for message queue purposes
  // only. The associated window is not displayed locally": not visible.
  HWND window = GetConsoleWindow();
  situation.hasWindow = window != nullptr;
  // "If the specified window, its parent window, its parent's parent
  // window, and so forth, have the WS_VISIBLE style, the return value is
  // nonzero." A console started hidden (SW_HIDE) has no such style.
  situation.windowVisible = window != nullptr && IsWindowVisible(window) != FALSE;
  // "If the buffer is too small to hold all the valid process identifiers,
  // the return value is the required number of array elements": one element
  // is enough to learn how many there are. "If the return value is zero,
  // the function has failed", which leaves the count unknown (0).
  DWORD firstProcess = 0;
  situation.processes = GetConsoleProcessList(&firstProcess, 1);
  situation.inputIsConsole = IsConsole(STD_INPUT_HANDLE);
  situation.outputIsConsole = IsConsole(STD_OUTPUT_HANDLE);
  return IsAloneOnAVisibleConsole(situation);
}

int WaitForAKeyAfter(int exitCode) noexcept {
  HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
  // Before the prompt shows: a key pressed while the window opened (the
  // release of the Enter that opened it from Explorer, say) is not the
  // answer. Should it fail, such a key may close the window early; nothing
  // worse.
  FlushConsoleInputBuffer(input);
  WriteStandardOutput("\nAppuyez sur une touche pour fermer cette fenêtre.");
  // A console that refuses the text still gets its key read.
  FinishStandardOutput();
  // "The function does not return until at least one input record has been
  // read." Mouse, focus and window-size records are skipped; a failed read
  // (the console has gone) ends the wait.
  INPUT_RECORD record{};
  DWORD read = 0;
  while (ReadConsoleInputW(input, &record, 1, &read) != 0) {
    if (read == 1 && record.EventType == KEY_EVENT &&
        IsKeyThatCloses(record.Event.KeyEvent.bKeyDown != FALSE,
                        record.Event.KeyEvent.wVirtualKeyCode)) {
      break;
    }
  }
  return exitCode;
}

#else

bool AloneOnAVisibleConsole() noexcept { return false; }

int WaitForAKeyAfter(int exitCode) noexcept { return exitCode; }

#endif

}  // namespace velorin
