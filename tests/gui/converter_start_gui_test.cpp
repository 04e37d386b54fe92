// velorin-convert.exe started without arguments, as the system starts it
// from Explorer and from elsewhere. Opened from Explorer, it has a new
// console window to itself: it shows its help and waits for a key there. On
// a console that another program shares (a command prompt, a script), or
// one whose window nobody sees, it ends at once with its usage message.
#include <gtest/gtest.h>
#include <windows.h>

#include <optional>
#include <string>
#include <vector>

#include "gui_driver.h"

#ifndef VELORIN_CONVERTER_EXE
#error "VELORIN_CONVERTER_EXE (path of velorin-convert.exe) must be defined by the build"
#endif

namespace velorin::gui {
namespace {

const char kPrompt[] = "Appuyez sur une touche pour fermer cette fenêtre.";
constexpr DWORD kUsageExit = 2;

std::string ConverterPath() { return WindowsPath(VELORIN_CONVERTER_EXE); }

struct CaptionSearch {
  const std::string& caption;
  HWND found;
};

BOOL CALLBACK MatchCaption(HWND window, LPARAM parameter) {
  auto& search = *reinterpret_cast<CaptionSearch*>(parameter);
  if (IsWindowVisible(window) && lstrcmpiA(WindowText(window).c_str(), search.caption.c_str()) == 0) {
    search.found = window;
    return FALSE;
  }
  return TRUE;
}

// The visible top-level window captioned `caption` (case aside), of any
// process: the console's window belongs to the console's host, not to the
// program on it.
HWND FindWindowCaptioned(const std::string& caption) {
  CaptionSearch search{caption, nullptr};
  EnumWindows(&MatchCaption, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

// This test program on the console of another process, for as long as the
// object lives: it reads the console's screen and puts keys into its input.
// The standard handles of the test program (its output to ctest) are kept.
class AttachedConsole {
 public:
  explicit AttachedConsole(DWORD processId) {
    SaveStandardHandles();
    LeaveConsole();
    m_attached = AttachConsole(processId) != 0;
    RestoreStandardHandles();
    if (!m_attached) return;
    m_screen = CreateFileA("CONOUT$", GENERIC_READ | GENERIC_WRITE,
                           FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    m_input = CreateFileA("CONIN$", GENERIC_READ | GENERIC_WRITE,
                          FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
  }
  ~AttachedConsole() {
    if (m_screen != INVALID_HANDLE_VALUE) CloseHandle(m_screen);
    if (m_input != INVALID_HANDLE_VALUE) CloseHandle(m_input);
    if (m_attached) LeaveConsole();
  }
  AttachedConsole(const AttachedConsole&) = delete;
  AttachedConsole& operator=(const AttachedConsole&) = delete;

  bool Ok() const { return m_screen != INVALID_HANDLE_VALUE && m_input != INVALID_HANDLE_VALUE; }

  // The screen buffer's rows up to the cursor's, as UTF-8 without the
  // blanks that fill each row.
  std::vector<std::string> Rows() const {
    std::vector<std::string> rows;
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (!GetConsoleScreenBufferInfo(m_screen, &info)) return rows;
    std::wstring row(static_cast<std::size_t>(info.dwSize.X), L' ');
    for (SHORT y = 0; y <= info.dwCursorPosition.Y; ++y) {
      DWORD got = 0;
      ReadConsoleOutputCharacterW(m_screen, row.data(), static_cast<DWORD>(row.size()), COORD{0, y},
                                  &got);
      std::wstring text = row.substr(0, got);
      text.erase(text.find_last_not_of(L' ') + 1);
      rows.push_back(Ansi(text));
    }
    return rows;
  }

  // Puts the key's press (or release) into the console's input, as the
  // keyboard would.
  bool Key(WORD virtualKey, wchar_t character, bool down) {
    INPUT_RECORD record{};
    record.EventType = KEY_EVENT;
    record.Event.KeyEvent.bKeyDown = down ? TRUE : FALSE;
    record.Event.KeyEvent.wRepeatCount = 1;
    record.Event.KeyEvent.wVirtualKeyCode = virtualKey;
    record.Event.KeyEvent.uChar.UnicodeChar = character;
    DWORD written = 0;
    return WriteConsoleInputW(m_input, &record, 1, &written) != 0 && written == 1;
  }

  // True once the program on the console has read every input record.
  bool InputTaken() const {
    DWORD waiting = 1;
    return GetNumberOfConsoleInputEvents(m_input, &waiting) != 0 && waiting == 0;
  }

 private:
  // The session's texts are compared in its ANSI code page, as the driver
  // reads every other window.
  static std::string Ansi(const std::wstring& text) {
    const int size = WideCharToMultiByte(CP_ACP, 0, text.data(), static_cast<int>(text.size()),
                                         nullptr, 0, nullptr, nullptr);
    std::string bytes(static_cast<std::size_t>(size > 0 ? size : 0), '\0');
    if (size > 0) {
      WideCharToMultiByte(CP_ACP, 0, text.data(), static_cast<int>(text.size()), bytes.data(), size,
                          nullptr, nullptr);
    }
    return bytes;
  }

  void SaveStandardHandles() {
    for (int i = 0; i < 3; ++i) m_saved[i] = GetStdHandle(kStandard[i]);
  }
  // FreeConsole and AttachConsole may close or replace what stands as the
  // standard handles (Wine's do), so nothing stands there meanwhile.
  void LeaveConsole() {
    for (const DWORD id : kStandard) SetStdHandle(id, nullptr);
    FreeConsole();
    RestoreStandardHandles();
  }
  void RestoreStandardHandles() {
    for (int i = 0; i < 3; ++i) SetStdHandle(kStandard[i], m_saved[i]);
  }

  static constexpr DWORD kStandard[3] = {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE};
  HANDLE m_saved[3] = {};
  bool m_attached = false;
  HANDLE m_screen = INVALID_HANDLE_VALUE;
  HANDLE m_input = INVALID_HANDLE_VALUE;
};

class ConverterStart : public ::testing::Test {
 protected:
  void SetUp() override {
    m_workFolder = JoinPath(WindowsPath(VELORIN_GUI_WORK_DIR),
                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    ASSERT_TRUE(MakeFreshFolder(m_workFolder)) << m_workFolder;
  }

  // Starts the converter without arguments as `options` say, or `command`
  // (a program that starts it) instead.
  ProgramRun& Start(const StartOptions& options, const std::string& command = ConverterPath()) {
    m_run.emplace(command, m_workFolder, options);
    EXPECT_TRUE(m_run->Started()) << "CreateProcess " << command << " failed, error "
                                  << m_run->LastError();
    return *m_run;
  }

  // The program ended by itself, with the usage message's exit status, and
  // left nothing in its folder.
  void ExpectEndedWithUsageMessage() {
    ASSERT_TRUE(m_run->WaitForExit()) << "it waits";
    EXPECT_EQ(m_run->ExitCode(), kUsageExit);
    EXPECT_TRUE(FolderEntries(m_workFolder).empty());
  }

  std::string m_workFolder;
  std::optional<ProgramRun> m_run;
};

// A double click in Explorer: Explorer, a program without a console, starts
// a console program, so the system gives it a new console, as
// CREATE_NEW_CONSOLE does.
TEST_F(ConverterStart, FromExplorerShowsTheHelpAndWaitsForAKey) {
  ProgramRun& run = Start({"", CREATE_NEW_CONSOLE, false});
  ASSERT_TRUE(run.Started());
  HWND window = nullptr;
  ASSERT_TRUE(WaitFor([&] { return (window = FindWindowCaptioned(ConverterPath())) != nullptr; }))
      << "no console window appeared";
  // Only once the program has written (and so has looked at its console:
  // with this test on it too, it would not wait) does the test attach.
  RECT client{};
  ASSERT_TRUE(GetClientRect(window, &client));
  ASSERT_TRUE(WaitFor([&] {
    return run.HasExited() || RowsShowingOtherThan(window, RGB(0, 0, 0)) > client.bottom / 2;
  })) << "the console window stays empty";
  ASSERT_FALSE(run.HasExited()) << "it ended (exit status " << run.ExitCode()
                                << ") without waiting";

  AttachedConsole console(run.ProcessId());
  ASSERT_TRUE(console.Ok()) << "cannot attach to its console, error " << GetLastError();
  std::vector<std::string> rows;
  ASSERT_TRUE(WaitFor([&] {
    rows = console.Rows();
    return !rows.empty() && rows.back() == kPrompt;
  })) << "the last row is \""
      << (rows.empty() ? "" : rows.back()) << "\"";
  // The whole help, from its first row, then a blank row and the prompt.
  EXPECT_EQ(rows.front(), "Utilisation :");
  ASSERT_GE(rows.size(), 3u);
  EXPECT_EQ(rows[rows.size() - 2], "") << "no blank row between the help and the prompt";
  EXPECT_NE(rows[rows.size() - 3], "");
  const std::string screenshots = WindowsPath(VELORIN_SCREENSHOT_DIR);
  MakeFolder(screenshots);  // exists from the second run on
  EXPECT_TRUE(SaveScreenshot(window, JoinPath(screenshots, "converter-from-explorer.png")));

  // Shift alone and the release of a key are read, and close nothing.
  ASSERT_TRUE(console.Key(VK_SHIFT, L'\0', true));
  ASSERT_TRUE(console.Key('A', L'a', false));
  ASSERT_TRUE(WaitFor([&] { return console.InputTaken(); })) << "it does not read its console";
  EXPECT_FALSE(run.HasExited()) << "Shift, or a key's release, closed the window";

  ASSERT_TRUE(console.Key('A', L'a', true));
  ASSERT_TRUE(run.WaitForExit()) << "a key did not close it";
  EXPECT_EQ(run.ExitCode(), 0u);
}

// A console whose window nobody sees: a scheduled task in the background, or
// a program that starts it hidden.
TEST_F(ConverterStart, OnAHiddenConsoleWindowEndsAtOnce) {
  ASSERT_TRUE(Start({"", CREATE_NEW_CONSOLE, true}).Started());
  ExpectEndedWithUsageMessage();
}

TEST_F(ConverterStart, OnAConsoleWithoutWindowEndsAtOnce) {
  ASSERT_TRUE(Start({"", CREATE_NO_WINDOW, false}).Started());
  ExpectEndedWithUsageMessage();
}

// A command prompt, or a script it runs, shares its console window with the
// program; cmd.exe hands on the program's exit status.
TEST_F(ConverterStart, FromACommandPromptEndsAtOnce) {
  char system[MAX_PATH] = {};
  ASSERT_GT(GetSystemDirectoryA(system, MAX_PATH), 0u);
  const std::string cmd = JoinPath(system, "cmd.exe");
  ASSERT_TRUE(Start({"/c \"" + ConverterPath() + "\"", CREATE_NEW_CONSOLE, false}, cmd).Started());
  ExpectEndedWithUsageMessage();
}

}  // namespace
}  // namespace velorin::gui
