// What velorin-convert writes where: names made harmless on a terminal and
// left alone elsewhere, and on Windows the console's own path for the
// Windows-1252 texts.

#include "console_output.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "conversion_run.h"
#include "emulation.h"
#include "run_program.h"
#include "test_files.h"

#ifdef _WIN32
#include <windows.h>

#include "child_process.h"
#else
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#endif

namespace velorin {
namespace {

using test::ScratchFolder;
using test::WriteFileBytes;

// ---------------------------------------------------------------------------
// The real program: a terminal gets visible names, a pipe or a file the bytes.

// Names that would clear the screen and move the cursor.
const std::string kHostileSource = "Com\xE8te\x1B[2J\\x\r\n" "Deux\rTrois\r\n";

#ifndef _WIN32

enum class Attachment { Terminal, Pipe };

// Runs velorin-convert with `arguments`, its standard output a
// pseudo-terminal (standard error too) or a pipe, and returns what came out
// of it (exactly: the terminal is in raw mode, so no line ends are
// translated). The program must end with `status`.
std::string OutputOfConverter(const std::vector<std::string>& arguments, Attachment attachment, int status = 0) {
  // Under a cross build's emulator the command starts with the emulator.
  std::vector<std::string> command =
      velorin::test::CommandToStart(testing::ConverterPath(), arguments);
  std::vector<char*> argv;
  for (std::string& word : command) argv.push_back(word.data());
  argv.push_back(nullptr);
  const char* program = argv[0];

  int reading = -1;
  pid_t child = -1;
  if (attachment == Attachment::Terminal) {
    termios raw{};
    cfmakeraw(&raw);
    child = forkpty(&reading, nullptr, &raw, nullptr);
    if (child == 0) {
      execv(program, argv.data());
      _exit(127);
    }
  } else {
    int ends[2] = {-1, -1};
    if (pipe(ends) != 0) return "pipe failed";
    child = fork();
    if (child == 0) {
      if (dup2(ends[1], 1) >= 0) execv(program, argv.data());
      _exit(127);
    }
    close(ends[1]);
    reading = ends[0];
  }
  if (child < 0) return "fork failed";

  // Until the child has closed its end (EOF on a pipe, EIO on a terminal),
  // at most 60 s.
  std::string output;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (std::chrono::steady_clock::now() < deadline) {
    pollfd ready{reading, POLLIN, 0};
    if (poll(&ready, 1, 100) <= 0) continue;
    char buffer[4096];
    const ssize_t got = read(reading, buffer, sizeof buffer);
    if (got <= 0) break;
    output.append(buffer, static_cast<std::size_t>(got));
  }
  close(reading);
  int ended = 0;
  while (waitpid(child, &ended, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() >= deadline) {
      kill(child, SIGKILL);
      waitpid(child, &ended, 0);
      break;
    }
    poll(nullptr, 0, 2);
  }
  EXPECT_TRUE(WIFEXITED(ended) && WEXITSTATUS(ended) == status) << "status " << ended;
  return output;
}

// A terminal gets the names with their control bytes shown; a pipe gets them
// as their bytes stand, for scripts.
TEST(TerminalOutput, NamesAreVisibleOnATerminalAndAsStoredThroughAPipe) {
  struct Case {
    Attachment attachment;
    const char* what;
    std::string expected;
  };
  const Case cases[] = {
      {Attachment::Terminal, "terminal", "Com\xE8te\\x1b[2J\\\\x\n" "Deux\\x0dTrois\n"},
      {Attachment::Pipe, "pipe", "Com\xE8te\x1B[2J\\x\n" "Deux\rTrois\n"},
  };
  const ScratchFolder scratch;
  const std::string source = scratch.File("source.txt");
  ASSERT_TRUE(WriteFileBytes(source, kHostileSource));
  for (const Case& c : cases) {
    EXPECT_EQ(OutputOfConverter({"--names", source}, c.attachment), c.expected) << c.what;
  }
}

TEST(TerminalOutput, RecordTableOnATerminalShowsTheControlBytesOfNames) {
  const ScratchFolder scratch;
  const std::string source = scratch.File("source.txt");
  ASSERT_TRUE(WriteFileBytes(source, kHostileSource));
  ASSERT_EQ(ConvertElementFile(source, scratch.Path()), ConversionResult::Completed);
  const std::string recordFile = DestinationFilePath(scratch.Path());

  const std::string onTerminal = OutputOfConverter({"--dump", recordFile}, Attachment::Terminal);
  EXPECT_NE(onTerminal.find("  Com\xE8te\\x1b[2J\\\\x   "), std::string::npos) << onTerminal;
  EXPECT_NE(onTerminal.find("  Deux\\x0dTrois   "), std::string::npos) << onTerminal;
  EXPECT_EQ(onTerminal.find('\x1B'), std::string::npos);
  EXPECT_EQ(onTerminal.find('\r'), std::string::npos);

  const std::string throughPipe = OutputOfConverter({"--dump", recordFile}, Attachment::Pipe);
  EXPECT_NE(throughPipe.find("  Com\xE8te\x1B[2J\\x   "), std::string::npos) << throughPipe;
}

// The paths given on the command line reach a terminal as names do, in the
// messages on standard error and in the heading of --check: a file named so
// as to clear the screen or to set the window's title does neither.
TEST(TerminalOutput, PathsWithControlBytesAreShownAsNamesAre) {
  const ScratchFolder scratch;
  const std::string source = scratch.File("source\x1B[2J.txt");
  ASSERT_TRUE(WriteFileBytes(source, "une ligne\n"));
  const std::string shownSource = scratch.File("source\\x1b[2J.txt");
  const std::string folder = scratch.File("dossier\x1B]0;titre\x07");
  ASSERT_TRUE(test::MakeFolder(folder));
  ASSERT_TRUE(WriteFileBytes(DestinationFilePath(folder), ""));
  const std::string shownRecordFile = scratch.File("dossier\\x1b]0;titre\\x07/velorin.bin");
  const std::string absent = scratch.File("absent\x9B" "2J");
  // A velorin.bin that is no record file: the message that there is no
  // comparison names it.
  const std::string spoilt = scratch.File("abime\x1B[2J");
  ASSERT_TRUE(test::MakeFolder(spoilt));
  ASSERT_TRUE(WriteFileBytes(DestinationFilePath(spoilt), std::string(130, 'x')));
  struct Case {
    std::vector<std::string> arguments;
    int status;
    std::vector<std::string> shown;  // what the output must hold
  };
  const Case cases[] = {
      {{"--check", source}, 1, {"Le fichier " + shownSource + " n'est pas au format Skymap"}},
      {{source, folder},
       1,
       {"Le fichier " + shownSource + " n'est pas au format Skymap",
        "Rien n'a été écrit : " + shownRecordFile + " est inchangé."}},
      {{"--force", source, folder}, 0, {"1 enregistrement écrit dans " + shownRecordFile + "\n"}},
      {{"--force", source, spoilt},
       0,
       {"Pas de comparaison avec le fichier précédent : Le fichier " + scratch.File("abime\\x1b[2J/velorin.bin") +
        " n'est pas un fichier velorin.bin"}},
      {{"--names", absent}, 1, {"Erreur de l'ouverture du fichier " + scratch.File("absent\\x9b" "2J")}},
  };
  for (const Case& c : cases) {
    const std::string output = OutputOfConverter(c.arguments, Attachment::Terminal, c.status);
    for (const std::string& shown : c.shown) EXPECT_NE(output.find(shown), std::string::npos) << output;
    EXPECT_EQ(output.find_first_of("\x1B\x07\x9B"), std::string::npos) << output;
  }
  // Through a pipe the heading names the file as it is named.
  EXPECT_EQ(OutputOfConverter({"--check", source}, Attachment::Pipe, 1).rfind("Le fichier " + source + " ", 0), 0u);
}

#else  // _WIN32

// ---------------------------------------------------------------------------
// Windows: which handles are consoles, and the text a console is given.

struct ConsoleTextCase {
  const char* what;
  std::string bytes;
  std::wstring expected;
};

// Whatever the session's code page (these tests also run in a Russian and
// a Japanese one), the program's bytes are Windows-1252.
TEST(ConsoleOutput, TextIsConvertedFromWindows1252WithCrLfLineEnds) {
  const ConsoleTextCase cases[] = {
      {"accented letters", "33 enregistrements \xE9" "crits", L"33 enregistrements \u00E9crits"},
      {"line ends as text mode writes them", "un\ndeux\n", L"un\r\ndeux\r\n"},
      {"quotes and the euro sign", "\xAB \x80 \x92 \xBB", L"\u00AB \u20AC \u2019 \u00BB"},
      {"every letter of the upper half", "\xC0\xC9\xFF", L"\u00C0\u00C9\u00FF"},
      {"nothing", "", L""},
  };
  for (const ConsoleTextCase& c : cases) EXPECT_EQ(ConsoleText(c.bytes), c.expected) << c.what;
}

// A path in letters of four scripts, in UTF-8 as the program holds paths.
const std::string kPath = "Z:\\Com\xC3\xA8tes\\\xC5\x81\xC3\xB3" "d\xC5\xBA\\\xD0\x94\xD0\xBE\xD0\xBC\\\xE6\x97\xA5";
const std::wstring kWidePath = L"Z:\\Com\u00E8tes\\\u0141\u00F3d\u017A\\\u0414\u043E\u043C\\\u65E5";

// The paths a message names are UTF-8 inside the program's Windows-1252:
// on a console each reads as written; into a file or a pipe the text is
// Windows-1252, and a letter of a path that it cannot hold is '?', never a
// look-alike ("L" for "Ł" would name another folder).
TEST(ConsoleOutput, PathsInAMessageAreUnicodeOnAConsoleAndQuestionMarksBeyond1252Elsewhere) {
  const std::string message = "33 enregistrements \xE9" "crits dans " + kPath + "\\velorin.bin\n";
  EXPECT_EQ(ConsoleText(message, {kPath}),
            L"33 enregistrements \u00E9crits dans " + kWidePath + L"\\velorin.bin\r\n");
  EXPECT_EQ(RedirectedText(message, {kPath}),
            "33 enregistrements \xE9" "crits dans Z:\\Com\xE8tes\\?\xF3" "d?\\???\\?\\velorin.bin\n");
  // Without its piece the path's bytes are taken for the program's own.
  EXPECT_NE(ConsoleText(message), ConsoleText(message, {kPath}));
  EXPECT_EQ(RedirectedText(message), message);
}

// Taking a console of its own costs this test program the console it has;
// that is harmless only when its own output goes elsewhere (as under ctest).
bool CanTakeTheConsole() {
  return !IsConsoleHandle(GetStdHandle(STD_OUTPUT_HANDLE)) && !IsConsoleHandle(GetStdHandle(STD_ERROR_HANDLE));
}

// A console of this test program's own, whose screen the test reads back.
// The program leaves the console it may have had (Wine gives one without a
// screen) and gets it back never; its own standard handles are kept.
class OwnConsole {
 public:
  OwnConsole() {
    m_savedOutput = GetStdHandle(STD_OUTPUT_HANDLE);
    m_savedError = GetStdHandle(STD_ERROR_HANDLE);
    m_savedInput = GetStdHandle(STD_INPUT_HANDLE);
    LeaveConsole();
    m_allocated = AllocConsole() != 0;
    // AllocConsole puts the console's handles in their place.
    RestoreStandardHandles();
    if (!m_allocated) return;
    SECURITY_ATTRIBUTES inheritable{};
    inheritable.nLength = sizeof inheritable;
    inheritable.bInheritHandle = TRUE;
    m_screen = CreateFileA("CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                           &inheritable, OPEN_EXISTING, 0, nullptr);
  }
  ~OwnConsole() {
    if (m_screen != INVALID_HANDLE_VALUE) CloseHandle(m_screen);
    if (m_allocated) LeaveConsole();
  }
  OwnConsole(const OwnConsole&) = delete;
  OwnConsole& operator=(const OwnConsole&) = delete;

  HANDLE Screen() const { return m_screen; }

  // FreeConsole may close what stands as the standard handles (Wine's
  // does), so nothing stands there while it runs.
  void LeaveConsole() {
    SetStdHandle(STD_OUTPUT_HANDLE, nullptr);
    SetStdHandle(STD_ERROR_HANDLE, nullptr);
    SetStdHandle(STD_INPUT_HANDLE, nullptr);
    FreeConsole();
    RestoreStandardHandles();
  }

  void RestoreStandardHandles() {
    SetStdHandle(STD_OUTPUT_HANDLE, m_savedOutput);
    SetStdHandle(STD_ERROR_HANDLE, m_savedError);
    SetStdHandle(STD_INPUT_HANDLE, m_savedInput);
  }

  void Clear() {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    GetConsoleScreenBufferInfo(m_screen, &info);
    const DWORD cells = static_cast<DWORD>(info.dwSize.X) * static_cast<DWORD>(info.dwSize.Y);
    DWORD written = 0;
    FillConsoleOutputCharacterW(m_screen, L' ', cells, COORD{0, 0}, &written);
    SetConsoleCursorPosition(m_screen, COORD{0, 0});
  }

  // The characters of the first `rows` rows, one row after the other.
  std::wstring Text(SHORT rows) const {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    GetConsoleScreenBufferInfo(m_screen, &info);
    std::wstring text(static_cast<std::size_t>(info.dwSize.X) * static_cast<std::size_t>(rows), L' ');
    DWORD got = 0;
    ReadConsoleOutputCharacterW(m_screen, text.data(), static_cast<DWORD>(text.size()), COORD{0, 0}, &got);
    text.resize(got);
    return text;
  }

 private:
  HANDLE m_savedOutput = nullptr;
  HANDLE m_savedError = nullptr;
  HANDLE m_savedInput = nullptr;
  bool m_allocated = false;
  HANDLE m_screen = INVALID_HANDLE_VALUE;
};

// The choice of the way out: a console gets WriteConsoleW, anything else the
// bytes.
TEST(ConsoleOutput, ConsolesAreToldFromFilesPipesAndDevices) {
  const ScratchFolder scratch;
  const std::string path = scratch.File("sortie.txt");
  HANDLE file = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  EXPECT_FALSE(IsConsoleHandle(file));
  CloseHandle(file);

  HANDLE readEnd = nullptr;
  HANDLE writeEnd = nullptr;
  ASSERT_TRUE(CreatePipe(&readEnd, &writeEnd, nullptr, 0));
  EXPECT_FALSE(IsConsoleHandle(writeEnd));
  CloseHandle(readEnd);
  CloseHandle(writeEnd);

  // A character device, as a console is, yet no console.
  HANDLE nul = CreateFileA("NUL", GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(nul, INVALID_HANDLE_VALUE);
  EXPECT_FALSE(IsConsoleHandle(nul));
  CloseHandle(nul);

  EXPECT_FALSE(IsConsoleHandle(nullptr));
  EXPECT_FALSE(IsConsoleHandle(INVALID_HANDLE_VALUE));

  if (!CanTakeTheConsole()) GTEST_SKIP() << "this test program writes to a console itself";
  OwnConsole console;
  if (console.Screen() == INVALID_HANDLE_VALUE) GTEST_SKIP() << "no console can be made here";
  EXPECT_TRUE(IsConsoleHandle(console.Screen()));
}

// A console takes the bytes written to it in its own code page, the OEM one
// (437 here, 850 on a French system), not in Windows-1252: 0xE9 then shows as
// another letter ("Θ" or "Ú"). The text given as UTF-16 shows as written.
TEST(ConsoleOutput, ConsoleShowsTheLettersThatBytesWouldNot) {
  if (!CanTakeTheConsole()) GTEST_SKIP() << "this test program writes to a console itself";
  OwnConsole console;
  if (console.Screen() == INVALID_HANDLE_VALUE) GTEST_SKIP() << "no console can be made here";

  console.Clear();
  DWORD written = 0;
  ASSERT_TRUE(WriteFile(console.Screen(), "\xE9" "crits\n", 7, &written, nullptr));
  EXPECT_NE(console.Text(1).rfind(L"\u00E9crits", 0), 0u) << "this console shows Windows-1252 bytes right";

  console.Clear();
  EXPECT_TRUE(WriteConsoleText(console.Screen(), "3 enregistrements \xE9" "crits\n\xAB fin \xBB\n"));
  const std::wstring screen = console.Text(2);
  const std::size_t width = screen.size() / 2;
  EXPECT_EQ(screen.substr(0, 24), L"3 enregistrements \u00E9crits");
  EXPECT_EQ(screen.substr(width, 7), L"\u00AB fin \u00BB");

  // A text longer than one write of the console takes.
  console.Clear();
  const std::string longLine(20000, '\xE8');
  EXPECT_TRUE(WriteConsoleText(console.Screen(), longLine));
  EXPECT_EQ(console.Text(1).substr(0, 10), std::wstring(10, L'\u00E8'));
}

// Runs velorin-convert with both output streams on `console` and waits for
// it; its exit code, or -1 when it did not start.
int RunOnConsole(HANDLE console, const std::vector<std::string>& arguments, const ScratchFolder& scratch) {
  testing::ChildOptions options;
  options.console = console;
  testing::ChildProcess child;
  if (!child.Start(testing::ConverterPath(), arguments, scratch.Path(), options)) return -1;
  if (!child.Wait()) {
    child.Kill();
    child.Wait();
  }
  return child.exitCode;
}

// The real program with its output on a console: its letters show right on
// both streams and the names' control bytes are shown, not obeyed. (Wine's C
// library shows the bytes of its fwrite right on a console too, so here this
// cannot tell the two ways apart; the tests above hold the choice and the
// conversion.)
TEST(ConsoleOutput, ProgramOnAConsoleShowsItsLettersRightAndNamesVisibly) {
  if (!CanTakeTheConsole()) GTEST_SKIP() << "this test program writes to a console itself";
  OwnConsole console;
  if (console.Screen() == INVALID_HANDLE_VALUE) GTEST_SKIP() << "no console can be made here";

  const ScratchFolder scratch;
  const std::string source = scratch.File("source.txt");
  ASSERT_TRUE(WriteFileBytes(source, "Com\xE8te\x1B[2J\r\nB\r\n"));

  // Standard output: the conversion's count (the two lines are no Skymap
  // file), into a folder named in three scripts, which the console shows as
  // named, whatever the session's code page.
  const std::string folder = scratch.File("\xD0\x94\xD0\xBE\xD0\xBC \xC5\x81\xC3\xB3" "d\xC5\xBA \xC3\xA9");
  ASSERT_TRUE(test::MakeFolder(folder));
  console.Clear();
  ASSERT_EQ(RunOnConsole(console.Screen(), {"--force", source, folder}, scratch), 0);
  const std::wstring converted = console.Text(3);
  EXPECT_EQ(converted.rfind(L"2 enregistrements \u00E9crits dans ", 0), 0u) << ::testing::PrintToString(converted);
  EXPECT_NE(converted.find(L"\u0414\u043E\u043C \u0141\u00F3d\u017A \u00E9\\velorin.bin"),
            std::wstring::npos)
      << ::testing::PrintToString(converted);

  // Standard error: a usage error with its French quotes.
  console.Clear();
  ASSERT_EQ(RunOnConsole(console.Screen(), {"--frobnicate"}, scratch), 2);
  EXPECT_NE(console.Text(3).find(L"option inconnue \u00AB --frobnicate \u00BB"), std::wstring::npos);

  // The names, with their control bytes shown.
  console.Clear();
  ASSERT_EQ(RunOnConsole(console.Screen(), {"--names", source}, scratch), 0);
  EXPECT_EQ(console.Text(1).rfind(L"Com\u00E8te\\x1b[2J ", 0), 0u);

  // A path given on the command line too, its backslashes as they stand.
  console.Clear();
  ASSERT_EQ(RunOnConsole(console.Screen(), {"--names", scratch.File("absent\x1B[2J")}, scratch), 1);
  EXPECT_NE(console.Text(3).find(L"\\absent\\x1b[2J"), std::wstring::npos) << console.Text(3).c_str();
}

#endif

}  // namespace
}  // namespace velorin
