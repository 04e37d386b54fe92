// velorin.exe end to end: the wizard's steps, its two checks, the conversion
// with typed paths and its failures, and the ways to end the program, driven
// from this separate process through the program's real windows.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include "messages.h"
#include "gui_driver.h"
#include "program_resources.h"
#include "protected_folders.h"
#include "system_error.h"
#include "velorin_session.h"

namespace velorin::gui {
namespace {

using WizardWindow = VelorinScenario;

// Names the instances of a parameterised test after their case's `name`.
struct CaseName {
  template <class Case>
  std::string operator()(const ::testing::TestParamInfo<Case>& param) const {
    return param.param.name;
  }
};

// The texts of the template, in z-order: the static labels have no ID of
// their own.
std::vector<std::string> ControlTexts(HWND dialog) {
  std::vector<std::string> texts;
  for (HWND child = GetWindow(dialog, GW_CHILD); child != nullptr;
       child = GetWindow(child, GW_HWNDNEXT)) {
    const std::string text = WindowText(child);
    if (!text.empty()) texts.push_back(text);
  }
  return texts;
}

TEST_F(WizardWindow, StartsAtTheIntroductionWithOnlyNextAndOkUsable) {
  EXPECT_EQ(WindowText(Main()), "Velorin");
  EXPECT_EQ(ControlTexts(Main()),
            (std::vector<std::string>{"OK", "Créer fichier données",
                                      "Répertoire contenant le fichier source ASCII:",
                                      "Répertoire contenant le fichier destination .bin:", "...",
                                      "...", "Suivant >>", ExpectedPanelText(0), "Précédent <<"}));
  // Unicode windows, the list box too, which the program subclasses.
  EXPECT_TRUE(IsWindowUnicode(Main()));
  EXPECT_TRUE(IsWindowUnicode(Control(Main(), kNameList)));
  ExpectStep(0);
  EXPECT_EQ(ControlPath(Main(), kSourcePath), "");
  EXPECT_EQ(ControlPath(Main(), kDestinationFolder), "");
  EXPECT_EQ(ListBoxCount(Control(Main(), kNameList)), 0);

  HWND focus = FocusedWindow(Main());
  ASSERT_NE(focus, nullptr);
  EXPECT_EQ(GetDlgCtrlID(focus), kOk);
  EXPECT_EQ(GetParent(focus), Main());

  // Centred on the screen (the work area, with no task bar under Xvfb).
  RECT window{};
  RECT area{};
  ASSERT_TRUE(GetWindowRect(Main(), &window));
  ASSERT_TRUE(SystemParametersInfoA(SPI_GETWORKAREA, 0, &area, 0));
  EXPECT_NEAR((window.left + window.right) / 2.0, (area.left + area.right) / 2.0, 1.0);
  EXPECT_NEAR((window.top + window.bottom) / 2.0, (area.top + area.bottom) / 2.0, 1.0);

  Screenshot("step0-introduction");
}

// The caption shows the icon's own image of the small-icon size (16 pixels
// at 96 DPI, 24 at 144), not the large icon shrunk to it.
TEST_F(WizardWindow, CaptionShowsTheSmallIconAtItsOwnSize) {
  const int size = GetSystemMetrics(SM_CXSMICON);  // the program's, at the same DPI
  const ResourceModule program(VelorinExePath());
  ASSERT_TRUE(program.Loaded());
  ASSERT_TRUE(Sync(Main()));
  HICON icon = IconImageOfSize(program, 128, MAKELANGID(LANG_FRENCH, SUBLANG_FRENCH), size);
  ASSERT_NE(icon, nullptr) << "the icon has no image of " << size << " pixels";
  EXPECT_TRUE(WaitFor([&] { return ShowsIconNearTopLeft(Main(), icon, size, 2 * size); },
                      Milliseconds{5000}))
      << "the caption does not show the " << size << "-pixel image";
  DestroyIcon(icon);
}

TEST_F(WizardWindow, NextAndPreviousSetEveryControlOfEachStep) {
  ASSERT_TRUE(Click(Main(), kNext));
  ExpectStep(1);
  Screenshot("step1-source");

  // A blank is not empty: it passes the check.
  ASSERT_TRUE(SetControlPath(Main(), kSourcePath, " "));
  ASSERT_TRUE(Click(Main(), kNext));
  ExpectStep(2);
  Screenshot("step2-destination");

  ASSERT_TRUE(SetControlPath(Main(), kDestinationFolder, "C:\\Orbilune\\Bases"));
  ASSERT_TRUE(Click(Main(), kNext));
  ExpectStep(3);
  Screenshot("step3-build");

  for (int step = 2; step >= 0; --step) {
    ASSERT_TRUE(Click(Main(), kPrevious));
    ExpectStep(step);
  }
  // Moving between steps clears nothing.
  EXPECT_EQ(ControlPath(Main(), kSourcePath), " ");
  EXPECT_EQ(ControlPath(Main(), kDestinationFolder), "C:\\Orbilune\\Bases");

  // Forward again: the fields keep their texts, the rows are the same.
  for (int step = 1; step <= 3; ++step) {
    ASSERT_TRUE(Click(Main(), kNext));
    ExpectStep(step);
  }
}

TEST_F(WizardWindow, TabVisitsTheEnabledControlsInTemplateOrder) {
  // From OK once round to OK, skipping what the step disables.
  const auto expectTabOrder = [&](const std::vector<int>& order) {
    ASSERT_TRUE(FocusControl(Main(), kOk));
    for (const int expected : order) {
      ASSERT_TRUE(PressKey(Main(), VK_TAB));
      ASSERT_TRUE(WaitFor([&] { return GetDlgCtrlID(FocusedWindow(Main())) == expected; },
                          Milliseconds{5000}))
          << "expected the focus on " << expected << ", it is on "
          << GetDlgCtrlID(FocusedWindow(Main()));
    }
  };
  {
    SCOPED_TRACE("step 0");
    expectTabOrder({kNext, kInstructions, kNameList, kOk});
  }
  ASSERT_NO_FATAL_FAILURE(GoToStep(1, "", ""));
  {
    SCOPED_TRACE("step 1");
    expectTabOrder({kSourcePath, kBrowseSource, kNext, kInstructions, kPrevious, kNameList, kOk});
  }
  ASSERT_TRUE(SetControlPath(Main(), kSourcePath, " "));
  ASSERT_TRUE(Click(Main(), kNext));
  {
    SCOPED_TRACE("step 2");
    expectTabOrder({kDestinationFolder, kBrowseDestination, kNext, kInstructions, kPrevious,
                    kNameList, kOk});
  }
  ASSERT_TRUE(SetControlPath(Main(), kDestinationFolder, " "));
  ASSERT_TRUE(Click(Main(), kNext));
  {
    SCOPED_TRACE("step 3");
    expectTabOrder({kCreateDataFile, kInstructions, kPrevious, kNameList, kOk});
  }
}

// The push buttons of the main window.
const int kPushButtons[] = {kOk,       kCreateDataFile, kBrowseSource, kBrowseDestination,
                            kNext,     kPrevious};

bool HasDefaultFrame(HWND dialog, int id) {
  return (GetWindowLongA(Control(dialog, id), GWL_STYLE) & BS_TYPEMASK) == BS_DEFPUSHBUTTON;
}

// The keyboard focus is on control `expected` of the main window, which is
// enabled. With `frame`, the default frame is where the dialog manager puts
// it when it moves the focus: on the focused push button, or on OK when the
// focus is elsewhere. (A mouse click focuses its button without the dialog
// manager, and the frame then stays where it was, which is the platform's
// affair.)
::testing::AssertionResult FocusIsOn(HWND main, int expected, bool frame = true) {
  HWND focus = FocusedWindow(main);
  if (focus == nullptr) return ::testing::AssertionFailure() << "no control has the focus";
  if (GetParent(focus) != main || GetDlgCtrlID(focus) != expected || !IsWindowEnabled(focus)) {
    return ::testing::AssertionFailure()
           << "the focus is on " << GetDlgCtrlID(focus) << " (enabled " << IsWindowEnabled(focus)
           << ", a control of the main window " << (GetParent(focus) == main) << "), not on "
           << expected;
  }
  if (!frame) return ::testing::AssertionSuccess();
  const bool onButton = std::find(std::begin(kPushButtons), std::end(kPushButtons), expected) !=
                        std::end(kPushButtons);
  const int framed = onButton ? expected : kOk;
  for (const int button : kPushButtons) {
    if (HasDefaultFrame(main, button) != (button == framed)) {
      return ::testing::AssertionFailure() << "button " << button << " has the default frame "
                                           << HasDefaultFrame(main, button) << ", focus on "
                                           << expected;
    }
  }
  return ::testing::AssertionSuccess();
}

// One move and where the focus must be afterwards.
struct FocusMove {
  int button;  // kNext or kPrevious
  int step;    // the step it leads to
  int focus;
};

// From step 0 to step 3 and back: the pressed button keeps the focus while
// it stays enabled; Next's move to the last step hands it to "Créer fichier
// données", Previous's move to the introduction to Next.
const FocusMove kThereAndBack[] = {
    {kNext, 1, kNext},         {kNext, 2, kNext},         {kNext, 3, kCreateDataFile},
    {kPrevious, 2, kPrevious}, {kPrevious, 1, kPrevious}, {kPrevious, 0, kNext},
};

TEST_F(WizardWindow, FocusStaysOnAnEnabledControlAfterEveryMoveByMouse) {
  ASSERT_TRUE(SetControlPath(Main(), kSourcePath, " "));
  ASSERT_TRUE(SetControlPath(Main(), kDestinationFolder, " "));
  for (const FocusMove& move : kThereAndBack) {
    SCOPED_TRACE("click of " + std::to_string(move.button) + " to step " +
                 std::to_string(move.step));
    ASSERT_TRUE(Click(Main(), move.button));  // a click gives the button the focus first
    ExpectStep(move.step);
    // Where the program moved the focus, it moved it as Tab does.
    EXPECT_TRUE(FocusIsOn(Main(), move.focus, move.focus != move.button));
    if (move.step == 3) Screenshot("step3-focus-after-next");
  }
  Screenshot("step0-focus-after-previous");
}

TEST_F(WizardWindow, FocusStaysOnAnEnabledControlAfterEveryMoveByKeyboard) {
  ASSERT_TRUE(SetControlPath(Main(), kSourcePath, " "));
  ASSERT_TRUE(SetControlPath(Main(), kDestinationFolder, " "));
  for (const FocusMove& move : kThereAndBack) {
    SCOPED_TRACE("space on " + std::to_string(move.button) + " to step " +
                 std::to_string(move.step));
    ASSERT_TRUE(FocusControl(Main(), move.button));
    ASSERT_TRUE(PressKey(Main(), VK_SPACE));
    ASSERT_TRUE(WaitFor([&] { return ControlText(Main(), kInstructions) ==
                                     ExpectedPanelText(move.step); }))
        << "the space bar did not press " << move.button;
    ExpectStep(move.step);
    EXPECT_TRUE(FocusIsOn(Main(), move.focus));
  }
  // Enter in the list, after all that, still presses the default OK.
  ASSERT_TRUE(FocusControl(Main(), kNameList));
  EXPECT_TRUE(FocusIsOn(Main(), kNameList));
  ASSERT_TRUE(PressKey(Main(), VK_RETURN));
  EXPECT_TRUE(Program().WaitForExit()) << "Enter did not end the program";
}

// A move made by a command while the focus is on a control of the step left
// (a field or its browse button): the move disables that control, and the
// focus goes to the new step's next action.
struct LostFocusCase {
  const char* name;
  int step;     // the step the move starts from
  int focused;  // the control with the focus before the move
  int button;   // the command
  int focus;    // where the focus must be after the move
};

class FocusLostByTheMove : public VelorinScenario,
                          public ::testing::WithParamInterface<LostFocusCase> {};

TEST_P(FocusLostByTheMove, GoesToTheNextAction) {
  const LostFocusCase& c = GetParam();
  ASSERT_NO_FATAL_FAILURE(GoToStep(c.step, " ", " "));
  ASSERT_TRUE(SetControlPath(Main(), kSourcePath, " "));
  ASSERT_TRUE(SetControlPath(Main(), kDestinationFolder, " "));
  ASSERT_TRUE(FocusControl(Main(), c.focused));
  ASSERT_TRUE(PostMessageA(Main(), WM_COMMAND, MAKEWPARAM(c.button, BN_CLICKED),
                           reinterpret_cast<LPARAM>(Control(Main(), c.button))));
  const int to = c.button == kNext ? c.step + 1 : c.step - 1;
  ASSERT_TRUE(WaitFor([&] { return ControlText(Main(), kInstructions) == ExpectedPanelText(to); }));
  ExpectStep(to);
  EXPECT_TRUE(FocusIsOn(Main(), c.focus));
}

INSTANTIATE_TEST_SUITE_P(
    Wizard, FocusLostByTheMove,
    ::testing::Values(
        LostFocusCase{"SourceFieldNextToDestination", 1, kSourcePath, kNext, kBrowseDestination},
        LostFocusCase{"SourceBrowsePreviousToIntroduction", 1, kBrowseSource, kPrevious, kNext},
        LostFocusCase{"DestinationFieldNextToBuild", 2, kDestinationFolder, kNext,
                      kCreateDataFile},
        LostFocusCase{"DestinationBrowsePreviousToSource", 2, kBrowseDestination, kPrevious,
                      kBrowseSource},
        LostFocusCase{"BuildButtonPreviousToDestination", 3, kCreateDataFile, kPrevious,
                      kBrowseDestination}),
    CaseName{});

struct EmptyFieldCase {
  const char* name;
  int step;             // the step whose field stays empty
  int field;            // that field
  const char* message;  // what Next shows
};

class EmptyFieldCheck : public VelorinScenario,
                        public ::testing::WithParamInterface<EmptyFieldCase> {};

TEST_P(EmptyFieldCheck, ShowsItsMessageAndStaysOnTheStep) {
  const EmptyFieldCase& c = GetParam();
  ASSERT_NO_FATAL_FAILURE(GoToStep(c.step, "Z:\\nowhere\\Soft01Cmt.txt", ""));
  ExpectStep(c.step);
  ASSERT_EQ(ControlPath(Main(), c.field), "");

  ASSERT_TRUE(PostClick(Main(), kNext));
  MessageBoxView box;
  HWND window = WaitForMessageBox(box);
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(IsProgramMessageBox(box, c.message, {IDOK}, BoxIcon::Exclamation));
  Screenshot(std::string("message-") + c.name, window);
  ASSERT_NO_FATAL_FAILURE(Dismiss(window));

  ExpectStep(c.step);
  EXPECT_EQ(ControlPath(Main(), c.field), "");
  EXPECT_EQ(FindOwnedDialog(Main()), nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Wizard, EmptyFieldCheck,
    ::testing::Values(EmptyFieldCase{"EmptySource", 1, kSourcePath, kEmptySourceMessage},
                      EmptyFieldCase{"EmptyDestination", 2, kDestinationFolder,
                                     kEmptyDestinationMessage}),
    CaseName{});

TEST_F(WizardWindow, ConversionWithTypedPathsWritesTheRecordsAndSaysSo) {
  std::string golden;
  ASSERT_TRUE(ReadFileBytes(GoldenRecordsPath(), golden)) << GoldenRecordsPath();
  ASSERT_EQ(golden.size(), 33u * 129u);

  // Both forms of the folder: without and with its final backslash.
  const std::string folder = WorkPath("Bases");
  ASSERT_TRUE(MakeFolder(folder));
  ASSERT_NO_FATAL_FAILURE(GoToStep(3, SampleSourcePath(), folder));
  ExpectStep(3);

  for (const std::string& destination : {folder, folder + "\\"}) {
    SCOPED_TRACE(destination);
    ASSERT_TRUE(SetControlPath(Main(), kDestinationFolder, destination));
    ASSERT_TRUE(SetControlText(Main(), kInstructions, ExpectedPanelText(3)));
    ASSERT_TRUE(Click(Main(), kCreateDataFile));
    EXPECT_EQ(FindOwnedDialog(Main()), nullptr);
    ExpectStep(3, std::string(kConversionCompleted));

    std::string written;
    ASSERT_TRUE(ReadFileBytes(JoinPath(folder, "velorin.bin"), written));
    EXPECT_TRUE(written == golden) << "velorin.bin differs from the native converter's output ("
                                   << written.size() << " bytes)";
    EXPECT_EQ(FolderEntries(folder), std::vector<std::string>{"velorin.bin"});
  }
  Screenshot("step3-conversion-done");
}

// Paths in letters that no one code page holds, typed into both fields:
// the conversion reads exactly that source and writes into exactly that
// folder, and nothing appears anywhere else (no "Lodz" for "Łódź", no "?").
struct TypedPathCase {
  const char* name;    // of the instance
  const char* folder;  // UTF-8
};

class TypedPaths : public VelorinScenario, public ::testing::WithParamInterface<TypedPathCase> {};

TEST_P(TypedPaths, ConvertExactlyThatSourceIntoExactlyThatFolder) {
  std::string golden;
  std::string sample;
  ASSERT_TRUE(ReadFileBytes(GoldenRecordsPath(), golden)) << GoldenRecordsPath();
  ASSERT_TRUE(ReadFileBytes(SampleSourcePath(), sample)) << SampleSourcePath();
  const std::string name = GetParam().folder;
  const std::string tree = WorkPath("arbre");
  const std::string destination = JoinPath(tree, name);
  const std::string sourceFolder = JoinPath(tree, name + " source");
  const std::string source = JoinPath(sourceFolder, name + ".txt");
  ASSERT_TRUE(MakeFolder(tree));
  ASSERT_TRUE(MakeFolder(destination));
  ASSERT_TRUE(MakeFolder(sourceFolder));
  ASSERT_TRUE(WriteFileBytes(source, sample));

  ASSERT_NO_FATAL_FAILURE(GoToStep(3, source, destination));
  ExpectStep(3);
  EXPECT_EQ(ControlPath(Main(), kSourcePath), source);
  EXPECT_EQ(ControlPath(Main(), kDestinationFolder), destination);
  ASSERT_TRUE(Click(Main(), kCreateDataFile));
  EXPECT_EQ(FindOwnedDialog(Main()), nullptr);
  ExpectStep(3, std::string(kConversionCompleted));

  std::string written;
  ASSERT_TRUE(ReadFileBytes(JoinPath(destination, "velorin.bin"), written));
  EXPECT_TRUE(written == golden) << "velorin.bin differs from the native converter's output";
  std::vector<std::string> expected{name, name + " source"};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(FolderEntries(tree), expected);
  EXPECT_EQ(FolderEntries(destination), std::vector<std::string>{"velorin.bin"});
  EXPECT_EQ(FolderEntries(sourceFolder), std::vector<std::string>{name + ".txt"});
}

INSTANTIATE_TEST_SUITE_P(Wizard, TypedPaths,
                         ::testing::Values(TypedPathCase{"Ascii", "Bases"},
                                           TypedPathCase{"EAcute", u8"Com\u00E8tes \u00E9t\u00E9"},
                                           TypedPathCase{"LStroke", u8"\u0141\u00F3d\u017A"},
                                           TypedPathCase{"Cyrillic", u8"\u0414\u043E\u043C"},
                                           TypedPathCase{"Japanese", u8"\u65E5\u672C\u8868"}),
                         CaseName());

// A database folder under Program Files whose velorin.bin has a
// VirtualStore copy (what Windows shows in its place to a 32-bit program
// without a manifest): once converted, the window names both files. The
// folders are made in the Wine prefix and removed with what they hold.
TEST_F(WizardWindow, AVirtualStoreCopyIsNamedAfterTheConversion) {
  namespace fs = std::filesystem;
  std::string golden;
  ASSERT_TRUE(ReadFileBytes(GoldenRecordsPath(), golden)) << GoldenRecordsPath();
  const ProtectedFolders folders = SystemProtectedFolders();
  ASSERT_FALSE(folders.programFiles.empty());
  const std::string folder =
      JoinPath(folders.programFiles.back(), "velorin-gui-" + std::to_string(GetCurrentProcessId()));
  const std::string record = JoinPath(folder, "velorin.bin");
  const std::string copy = VirtualStoreCopyOf(record, folders);
  ASSERT_FALSE(copy.empty());
  const fs::path copyFolder = fs::u8path(copy).parent_path();
  struct Removed {
    std::vector<fs::path> paths;
    ~Removed() {
      std::error_code ignored;
      for (const fs::path& path : paths) fs::remove_all(path, ignored);
    }
  } removed{{fs::u8path(folder), copyFolder}};
  ASSERT_TRUE(MakeFolder(folder));
  std::error_code made;
  fs::create_directories(copyFolder, made);
  ASSERT_FALSE(made) << made.message();
  ASSERT_TRUE(WriteFileBytes(copy, "ancien velorin.bin"));

  ASSERT_NO_FATAL_FAILURE(GoToStep(3, SampleSourcePath(), folder));
  ASSERT_TRUE(PostClick(Main(), kCreateDataFile));
  MessageBoxView box;
  HWND window = WaitForMessageBox(box);
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(IsProgramMessageBox(box, AsShown(VirtualStoreNote(record, copy), {record, copy}), {IDOK},
                                  BoxIcon::Exclamation));
  Screenshot("message-virtualstore-copy", window);
  ASSERT_NO_FATAL_FAILURE(Dismiss(window));
  ExpectStep(3, std::string(kConversionCompleted));
  std::string written;
  ASSERT_TRUE(ReadFileBytes(record, written));
  EXPECT_TRUE(written == golden) << written.size() << " bytes";
}

// The cursor the screen shows now (of whichever program has it).
HCURSOR ShownCursor() {
  CURSORINFO info{};
  info.cbSize = sizeof info;
  return GetCursorInfo(&info) ? info.hCursor : nullptr;
}

// velorin.bin held by another program for a moment, as a virus scanner or a
// synchronisation client holds it: the conversion waits for it with the
// wait cursor, then replaces it once let go.
TEST_F(WizardWindow, VelorinBinHeldForAMomentIsWaitedForWithTheWaitCursor) {
  std::string golden;
  ASSERT_TRUE(ReadFileBytes(GoldenRecordsPath(), golden)) << GoldenRecordsPath();
  const std::string folder = WorkPath("Bases");
  ASSERT_TRUE(MakeFolder(folder));
  const std::string target = JoinPath(folder, "velorin.bin");
  ASSERT_TRUE(WriteFileBytes(target, "ancien velorin.bin"));
  HANDLE reader = CreateFileW(Utf8ToUtf16(target).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(reader, INVALID_HANDLE_VALUE);
  ASSERT_NO_FATAL_FAILURE(GoToStep(3, SampleSourcePath(), folder));
  // Over the window, where the program's cursor shows.
  RECT window{};
  ASSERT_TRUE(GetWindowRect(Main(), &window));
  ASSERT_TRUE(SetCursorPos((window.left + window.right) / 2, (window.top + window.bottom) / 2));
  // Cursors are handles of the program that loaded them, which Wine does not
  // let another program examine: the framework's tests hold that the wait
  // cursor is the system's IDC_WAIT; here the cursor the screen shows must
  // change while velorin.bin is held, and come back once it is replaced.
  const HCURSOR before = ShownCursor();
  ASSERT_NE(before, nullptr);

  ASSERT_TRUE(PostClick(Main(), kCreateDataFile));
  const bool changed = WaitFor([&] { return ShownCursor() != before; }, Milliseconds(4000));
  const HCURSOR during = ShownCursor();
  EXPECT_TRUE(WaitFor([&] { return !FileExists(JoinPath(folder, "velorin.bin")) ||
                                   FolderEntries(folder).size() == 2; }))
      << "the conversion made no new file beside the held velorin.bin";
  // (The window cannot be asked while it converts: it answers nothing.)
  std::string held;
  ASSERT_TRUE(ReadFileBytes(target, held));
  EXPECT_EQ(held, "ancien velorin.bin") << "replaced while held";
  CloseHandle(reader);
  EXPECT_TRUE(changed) << "the cursor did not change while velorin.bin was held";
  EXPECT_TRUE(WaitFor([&] { return ControlText(Main(), kInstructions) == kConversionCompleted; }))
      << "the conversion did not complete once velorin.bin was let go";
  if (HWND box = FindOwnedDialog(Main())) ADD_FAILURE() << "a message: " << ReadMessageBox(box).text;
  std::string written;
  ASSERT_TRUE(ReadFileBytes(target, written));
  EXPECT_TRUE(written == golden) << written.size() << " bytes";
  EXPECT_TRUE(WaitFor([&] { return ShownCursor() == before; }))
      << "the cursor stayed " << during << " (before " << before << ", now " << ShownCursor() << ")";
  EXPECT_EQ(FolderEntries(folder), std::vector<std::string>{"velorin.bin"});
}

TEST_F(WizardWindow, MissingSourceIsNamedAndNothingIsCreated) {
  const std::string source = WorkPath("Soft01Cmt.txt");
  ASSERT_NO_FATAL_FAILURE(GoToStep(3, source, WorkFolder()));

  ASSERT_TRUE(PostClick(Main(), kCreateDataFile));
  MessageBoxView box;
  HWND window = WaitForMessageBox(box);
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(IsProgramMessageBox(box, "Erreur de l'ouverture du fichier " + source, {IDOK},
                                  BoxIcon::Exclamation));
  Screenshot("message-missing-source", window);
  ASSERT_NO_FATAL_FAILURE(Dismiss(window));

  ExpectStep(3);
  EXPECT_TRUE(FolderEntries(WorkFolder()).empty());
}

// A destination the conversion cannot write: the message of the failure,
// and whatever velorin.bin was there before stays as it was.
struct UnwritableCase {
  const char* name;
  ConversionResult result;   // which message the window must show
  DWORD reason;              // the system's reason it names
  bool folderExists;         // the destination folder
  bool oldFileHeldOpen;      // an old velorin.bin, opened by another program
  bool velorinBinIsAFolder;  // a folder named velorin.bin
  ReplacementObstacle::Kind obstacle;  // what the message says stood in the way
};

class UnwritableDestination : public VelorinScenario,
                              public ::testing::WithParamInterface<UnwritableCase> {};

TEST_P(UnwritableDestination, IsReportedAndTheOldFileKept) {
  const UnwritableCase& c = GetParam();
  // A folder named in the session's own letters: the message names it, and
  // the system's reason, as the system spells them.
  const std::string folder = WorkPath(NameInTheSessionsLetters());
  const std::string target = JoinPath(folder, "velorin.bin");
  const std::string oldContent = "ancien velorin.bin";
  if (c.folderExists) {
    ASSERT_TRUE(MakeFolder(folder));
  }
  if (c.velorinBinIsAFolder) {
    ASSERT_TRUE(MakeFolder(target));
    ASSERT_TRUE(WriteFileBytes(JoinPath(target, "garde.txt"), oldContent));
  }
  HANDLE reader = INVALID_HANDLE_VALUE;
  if (c.oldFileHeldOpen) {
    ASSERT_TRUE(WriteFileBytes(target, oldContent));
    // As a program that reads the records would hold it: others may read.
    reader = CreateFileW(Utf8ToUtf16(target).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(reader, INVALID_HANDLE_VALUE);
  }
  const std::vector<std::string> before = FolderEntries(folder);

  ASSERT_NO_FATAL_FAILURE(GoToStep(3, SampleSourcePath(), folder));
  ASSERT_TRUE(PostClick(Main(), kCreateDataFile));
  MessageBoxView box;
  HWND window = WaitForMessageBox(box);
  if (reader != INVALID_HANDLE_VALUE) CloseHandle(reader);
  ASSERT_NE(window, nullptr);
  ConversionReport report;
  report.error = c.reason;
  report.previousFileExisted = c.oldFileHeldOpen;  // the only case with a previous file
  report.obstacle.kind = c.obstacle;
  EXPECT_TRUE(IsProgramMessageBox(
      box,
      AsShown(ConversionMessage(c.result, SampleSourcePath(), folder, report),
              {SampleSourcePath(), folder, SystemErrorText(c.reason)}),
      {IDOK}, BoxIcon::Exclamation));
  Screenshot(std::string("message-") + c.name, window);
  ASSERT_NO_FATAL_FAILURE(Dismiss(window));

  ExpectStep(3);
  EXPECT_EQ(FolderEntries(folder), before) << "files were left behind or removed";
  EXPECT_EQ(FolderExists(folder), c.folderExists);
  std::string kept;
  if (c.oldFileHeldOpen) {
    ASSERT_TRUE(ReadFileBytes(target, kept));
    EXPECT_EQ(kept, oldContent);
  }
  if (c.velorinBinIsAFolder) {
    ASSERT_TRUE(ReadFileBytes(JoinPath(target, "garde.txt"), kept));
    EXPECT_EQ(kept, oldContent);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Wizard, UnwritableDestination,
    ::testing::Values(
        UnwritableCase{"MissingFolder", ConversionResult::DestinationCreateFailed,
                       ERROR_PATH_NOT_FOUND, false, false, false, ReplacementObstacle::Kind::None},
        // Held throughout the wait of about five seconds; Wine's Restart
        // Manager names no program.
        UnwritableCase{"VelorinBinInUse", ConversionResult::DestinationWriteFailed,
                       ERROR_SHARING_VIOLATION, true, true, false,
                       ReplacementObstacle::Kind::HeldOpen},
        UnwritableCase{"VelorinBinIsAFolder", ConversionResult::DestinationWriteFailed,
                       ERROR_ACCESS_DENIED, true, false, true, ReplacementObstacle::Kind::None}),
    CaseName{});

// Each way of closing the window ends the program, at any step.
enum class Closing { EnterInSourceField, EnterInNameList, EnterOnOk, Escape, CloseBox, OkButton };

struct ClosingCase {
  const char* name;
  Closing how;
  int step;
};

class EndingTheProgram : public VelorinScenario,
                         public ::testing::WithParamInterface<ClosingCase> {};

TEST_P(EndingTheProgram, EndsTheProcess) {
  const ClosingCase& c = GetParam();
  ASSERT_NO_FATAL_FAILURE(GoToStep(c.step, "Z:\\Soft01Cmt.txt", "Z:\\"));
  switch (c.how) {
    case Closing::EnterInSourceField:
      ASSERT_TRUE(FocusControl(Main(), kSourcePath));
      ASSERT_TRUE(PressKey(Main(), VK_RETURN));
      break;
    case Closing::EnterInNameList:
      ASSERT_TRUE(FocusControl(Main(), kNameList));
      ASSERT_TRUE(PressKey(Main(), VK_RETURN));
      break;
    case Closing::EnterOnOk:
      ASSERT_EQ(GetDlgCtrlID(FocusedWindow(Main())), kOk);
      ASSERT_TRUE(PressKey(Main(), VK_RETURN));
      break;
    case Closing::Escape:
      ASSERT_TRUE(PressKey(Main(), VK_ESCAPE));
      break;
    case Closing::CloseBox:
      ASSERT_TRUE(PostMessageA(Main(), WM_SYSCOMMAND, SC_CLOSE, 0));
      break;
    case Closing::OkButton:
      ASSERT_TRUE(PostClick(Main(), kOk));
      break;
  }
  EXPECT_TRUE(Program().WaitForExit()) << "the program still runs";
  EXPECT_TRUE(FolderEntries(WorkFolder()).empty()) << "the program left files behind";
}

INSTANTIATE_TEST_SUITE_P(Wizard, EndingTheProgram,
                         ::testing::Values(ClosingCase{"EnterOnOkAtStart", Closing::EnterOnOk, 0},
                                           ClosingCase{"EnterInSourceField",
                                                       Closing::EnterInSourceField, 1},
                                           ClosingCase{"EnterInNameListAtBuildStep",
                                                       Closing::EnterInNameList, 3},
                                           ClosingCase{"EscapeAtStart", Closing::Escape, 0},
                                           ClosingCase{"EscapeAtBuildStep", Closing::Escape, 3},
                                           ClosingCase{"CloseBoxAtDestinationStep",
                                                       Closing::CloseBox, 2},
                                           ClosingCase{"OkButtonAtBuildStep", Closing::OkButton,
                                                       3}),
                         CaseName{});

}  // namespace
}  // namespace velorin::gui
