/*
 * Drives the real velorin.exe for the GUI tests. Each scenario starts the program in an emptied
 * work folder of its own and waits for its main window. From there the test presses Next through
 * steps 0 to 3, and each step can be checked against one table of enabled controls and one of
 * panel texts. Message boxes are waited for, read, compared and dismissed through the helpers
 * further down. Expected texts are Windows-1252 bytes, turned into UTF-16 before a box's text is
 * compared.
 */
#include "velorin_session.h"

#include <string>
#include <vector>

#ifndef VELORIN_EXE
#error "VELORIN_EXE (path of velorin.exe) must be defined by the build"
#endif
#ifndef VELORIN_ELEMENTS_HOST
#error "VELORIN_ELEMENTS_HOST (the build's host of the element file address) must be defined"
#endif

namespace velorin::gui {

namespace {

// The introduction's address: only its host is a setting of the build.
const char kIntroductionText[] =
    "Avez-vous téléchargé la base de données de format Skymap sur le site "
    "http://" VELORIN_ELEMENTS_HOST "/iau/Ephemerides/Comets/Soft01Cmt.txt"
    " ? \r\n\r\nSi Oui, cliquez sur <Suivant>";

// Indexed by step, 0 to 3, like kRows; nothing checks the range, so a new step needs an entry in
// both tables.
const char* const kPanelTexts[] = {
    kIntroductionText,
    "Veuillez indiquer où se trouve le fichier Soft10Cmt.txt.\r\n\r\nCliquez ensuite sur <Suivant>",
    "Veuillez indiquer où doit se trouver le fichier résultat velorin.bin (dans le répertoire des "
    "bases de données d'Orbilune).\r\n\r\nCliquez ensuite sur <Suivant>",
    "Cliquez sur le bouton \"Créer fichier données\" pour construire velorin.bin.",
};

// Enabled states per step: 1001, 1002, 1003, 1004, 1000, 1008, 1006.
struct StepRow {
  bool enabled[7];
};
// Same order as the columns of StepRow::enabled, since ExpectStep pairs the two by index. In row
// 0, for example, the single true is in the last column, so just kNext is enabled.
const int kGovernedControls[7] = {kSourcePath,     kBrowseSource, kDestinationFolder,
                                  kBrowseDestination, kCreateDataFile, kPrevious, kNext};
const StepRow kRows[4] = {
    {{false, false, false, false, false, false, true}},
    {{true, true, false, false, false, true, true}},
    {{false, false, true, true, false, true, true}},
    {{false, false, false, false, true, true, false}},
};

std::string TestName() {
  const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string name = std::string(info->test_suite_name()) + "." + info->name();
  // Parameterised names hold slashes.
  for (char& ch : name) {
    // The name becomes one folder under the work directory, so a separator would split it into
    // nested folders: "A/B.C/0" becomes "A-B.C-0".
    if (ch == '/' || ch == '\\') ch = '-';
  }
  return name;
}

}  // namespace

const char kEmptySourceMessage[] = "Veuillez spécifier le répertoire où se trouve le fichier source!!";
const char kEmptyDestinationMessage[] = "Veuillez spécifier le répertoire destination!!";
const char kConversionCompleted[] = "Conversion terminée.";

std::string ExpectedPanelText(int step) { return kPanelTexts[step]; }

std::string SampleSourcePath() { return JoinPath(VELORIN_TEST_DATA_DIR, "Soft01Cmt-sample.txt"); }

std::string GoldenRecordsPath() {
  return JoinPath(VELORIN_TEST_FILES_DIR, "Soft01Cmt-sample.velorin.bin");
}

std::string VelorinExePath() { return WindowsPath(VELORIN_EXE); }

// A failed ASSERT leaves this function alone, so a derived SetUp must check HasFatalFailure()
// before it uses the window. The folder is made before the program starts because the run is given
// its path.
void VelorinScenario::SetUp() {
  m_workFolder = JoinPath(WindowsPath(VELORIN_GUI_WORK_DIR), TestName());
  ASSERT_TRUE(MakeFreshFolder(m_workFolder)) << m_workFolder;
  ASSERT_TRUE(ForgetFileDialogHistory());
  m_run.emplace(VelorinExePath(), m_workFolder);
  ASSERT_TRUE(m_run->Started()) << "CreateProcess " << VelorinExePath() << " failed, error "
                                << m_run->LastError();
  m_main = WaitForTopWindow(m_run->ProcessId(), "Velorin");
  ASSERT_NE(m_main, nullptr) << "no window \"Velorin\" appeared";
  ASSERT_TRUE(Sync(m_main));
}

void VelorinScenario::TearDown() {
  // GoogleTest calls TearDown even when SetUp failed, possibly before m_run was filled.
  if (m_run) m_run.reset();  // terminates the program and waits for it
}

// Without panelText the step's own instructions are expected; a caller passes the text when the
// program has replaced it, as after a completed conversion.
void VelorinScenario::ExpectStep(int step, const std::optional<std::string>& panelText) {
  SCOPED_TRACE("step " + std::to_string(step));
  ASSERT_TRUE(Sync(m_main));
  for (int i = 0; i < 7; ++i) {
    EXPECT_EQ(IsControlEnabled(m_main, kGovernedControls[i]), kRows[step].enabled[i])
        << "control " << kGovernedControls[i];
  }
  EXPECT_TRUE(IsControlEnabled(m_main, kOk));
  EXPECT_TRUE(IsControlEnabled(m_main, kNameList));
  EXPECT_TRUE(IsControlEnabled(m_main, kInstructions));
  EXPECT_EQ(ControlText(m_main, kInstructions), panelText ? *panelText : ExpectedPanelText(step));
}

// Counts from step 0, so it must be called on a freshly started wizard: step 3 means three presses
// of Next, with each path entered while its own field is enabled. Paths of steps that aren't
// passed are ignored.
void VelorinScenario::GoToStep(int step, const std::string& source, const std::string& destination) {
  if (step >= 1) {
    ASSERT_TRUE(Click(m_main, kNext));
  }
  if (step >= 2) {
    ASSERT_TRUE(SetControlPath(m_main, kSourcePath, source));
    ASSERT_TRUE(Click(m_main, kNext));
  }
  if (step >= 3) {
    ASSERT_TRUE(SetControlPath(m_main, kDestinationFolder, destination));
    ASSERT_TRUE(Click(m_main, kNext));
  }
}

// GoogleTest's ASSERT macros need a void function, so a missing box is an EXPECT failure and a
// null return, with view left untouched. Callers must test the handle.
HWND VelorinScenario::WaitForMessageBox(MessageBoxView& view, HWND owner) {
  HWND box = WaitForOwnedDialog(owner != nullptr ? owner : m_main);
  EXPECT_NE(box, nullptr) << "no message box appeared";
  if (box != nullptr) view = ReadMessageBox(box);
  return box;
}

void VelorinScenario::Dismiss(HWND box, int button) {
  ASSERT_TRUE(PressDialogButton(box, button));
  // Waiting until the box is gone keeps a later search for an owned dialog from finding this one.
  ASSERT_TRUE(WaitForWindowGone(box));
}

void VelorinScenario::Screenshot(const std::string& name, HWND window) {
  std::string folder = WindowsPath(VELORIN_SCREENSHOT_DIR);
  CreateDirectoryA(folder.c_str(), nullptr);  // exists from the second run on
  // The runs at other DPIs keep theirs apart: <build>/screenshots/144dpi/...
  if (ScreenDpi() != 96) {
    // CreateDirectoryA makes one level at a time, so the parent folder has to come first.
    folder = JoinPath(folder, std::to_string(ScreenDpi()) + "dpi");
    CreateDirectoryA(folder.c_str(), nullptr);
  }
  // The runs in another code page keep theirs beside the French ones.
  const std::string codePage = GetACP() == 1252 ? "" : "-cp" + std::to_string(GetACP());
  const std::string path = JoinPath(folder, name + codePage + ".png");
  EXPECT_TRUE(SaveScreenshot(window != nullptr ? window : m_main, path)) << path;
}

::testing::AssertionResult IsProgramMessageBox(const MessageBoxView& box, const std::string& text,
                                               const std::vector<int>& buttons, BoxIcon icon) {
  return IsProgramMessageBox(box, Windows1252ToUtf16(text), buttons, icon);
}

::testing::AssertionResult IsProgramMessageBox(const MessageBoxView& box, const std::wstring& text,
                                               const std::vector<int>& buttons, BoxIcon icon) {
  // The UTF-16 text is compared because the ANSI one can't hold characters outside the session's
  // code page. Buttons must match in order as well as in number.
  if (box.wideText == text && box.caption == "velorin" && box.buttons == buttons &&
      box.icon == icon) {
    return ::testing::AssertionSuccess();
  }
  const auto list = [](const std::vector<int>& ids) {
    std::string listed;
    for (const int id : ids) listed += " " + std::to_string(id);
    return listed;
  };
  return ::testing::AssertionFailure()
         << "message box with caption \"" << box.caption << "\", buttons" << list(box.buttons)
         << ", " << ToString(box.icon) << " and text \"" << box.text << "\" ("
         << ::testing::PrintToString(box.wideText) << "); expected buttons" << list(buttons)
         << ", " << ToString(icon) << " and the text " << ::testing::PrintToString(text);
}

// Gives the UTF-16 text of a message that mixes Windows-1252 wording with pieces, such as paths,
// in the session's ANSI code page. All of it is first read as Windows-1252, then each misread
// piece is replaced by its proper reading. Under code page 1251, byte 0xCA first becomes "Ê", then
// the Cyrillic U+041A.
std::wstring AsShown(const std::string& message, const std::vector<std::string>& ansiPieces) {
  std::wstring shown = Windows1252ToUtf16(message);
  for (const std::string& piece : ansiPieces) {
    // An empty piece would match at every position without advancing, and the loop would never
    // end.
    if (piece.empty()) continue;
    const std::wstring misread = Windows1252ToUtf16(piece);
    const std::wstring spelled = AnsiToUtf16(piece);
    // The search resumes after the replacement; otherwise a piece that reads the same both ways,
    // such as plain ASCII, would be found again forever.
    for (std::size_t at = shown.find(misread); at != std::wstring::npos;
         at = shown.find(misread, at + spelled.size())) {
      shown.replace(at, misread.size(), spelled);
    }
  }
  return shown;
}

// Gives a name with non-ASCII letters that the current code page can hold, so that the conversion
// loses nothing; other code pages get plain ASCII.
std::string NameInTheAnsiCodePage() {
  switch (GetACP()) {
    case 1252:
      return Utf16ToAnsi(L"Com\u00E8tes");
    case 1251:
      return Utf16ToAnsi(L"\u041A\u043E\u043C\u0435\u0442\u044B");
    case 932:
      return Utf16ToAnsi(L"\u5F57\u661F");
    default:
      return "Cometes";
  }
}

}  // namespace velorin::gui
