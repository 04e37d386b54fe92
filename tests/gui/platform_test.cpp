// The GUI tests compare window texts byte for byte with the program's
// Windows-1252 literals. That holds only when the build turns "é" into the
// single byte 0xE9 and Wine runs with the same ANSI code page. The runs at
// other DPIs hold only when the session gives programs the DPI asked for.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>

#include "gui_driver.h"

namespace {

TEST(WindowsBuild, StringLiteralsAreWindows1252) {
  const char* text = "é";
  ASSERT_EQ(std::strlen(text), 1u);
  EXPECT_EQ(static_cast<unsigned char>(text[0]), 0xE9);
}

TEST(WindowsBuild, SessionRunsWithTheWindows1252CodePage) {
  EXPECT_EQ(GetACP(), 1252u);
}

TEST(WindowsBuild, Windows1252TextSurvivesAWindowRoundTrip) {
  // A window converts ANSI text to Unicode and back through the code page.
  HWND edit = CreateWindowExA(0, "EDIT", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                              GetModuleHandleA(nullptr), nullptr);
  ASSERT_NE(edit, nullptr);
  const char* sent = "Créer fichier données, Précédent <<";
  ASSERT_TRUE(SetWindowTextA(edit, sent));
  char back[64] = {};
  SendMessageA(edit, WM_GETTEXT, sizeof back, reinterpret_cast<LPARAM>(back));
  EXPECT_STREQ(back, sent);
  DestroyWindow(edit);
}

// VELORIN_WINE_DPI (CTest sets it for the runs at 120, 144 and 192 DPI) is
// the DPI of every program started now; without it the session's own, 96.
TEST(WineSession, ProgramsSeeTheDpiAskedFor) {
  const int asked = velorin::gui::RequestedDpi();
  EXPECT_EQ(velorin::gui::ScreenDpi(), asked != 0 ? asked : 96);
}

}  // namespace
