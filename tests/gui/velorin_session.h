#pragma once

// What every end-to-end scenario of velorin.exe shares: a fresh working
// folder, the program started in it and its main window found, the texts and
// control states that each wizard step must show, and the screenshots.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "gui_driver.h"

namespace velorin::gui {

// Control IDs of the main window (dialog template 102).
enum ControlId : int {
  kOk = 1,
  kCreateDataFile = 1000,
  kSourcePath = 1001,
  kBrowseSource = 1002,
  kDestinationFolder = 1003,
  kBrowseDestination = 1004,
  kNext = 1006,
  kInstructions = 1007,
  kPrevious = 1008,
  kNameList = 1009,
};

// The instruction panel's text at `step` (0 to 3), as the program must show
// it: Windows-1252 bytes, "\r\n" line breaks.
std::string ExpectedPanelText(int step);

extern const char kEmptySourceMessage[];
extern const char kEmptyDestinationMessage[];
extern const char kConversionCompleted[];

// The project's files and the build's folders, as Windows paths.
std::string SampleSourcePath();   // data/Soft01Cmt-sample.txt
std::string GoldenRecordsPath();  // tests/data/Soft01Cmt-sample.velorin.bin
std::string VelorinExePath();

// Success when `box` is one of the program's message boxes: exactly `text`
// (a Windows-1252 text, or UTF-16 as the box must show it), the program's
// caption (the executable's name), exactly `buttons` and the icon of its
// type (a box of type 0, MB_OK, shows the exclamation icon that the program
// adds; 0x10 the stop icon; 0x24 the question icon). Used as
//   MessageBoxView box;
//   HWND window = WaitForMessageBox(box);        // or (box, owner)
//   EXPECT_TRUE(IsProgramMessageBox(box, text, {IDYES, IDNO}, BoxIcon::Question));
//   Dismiss(window, IDNO);
::testing::AssertionResult IsProgramMessageBox(const MessageBoxView& box, const std::string& text,
                                               const std::vector<int>& buttons, BoxIcon icon);
::testing::AssertionResult IsProgramMessageBox(const MessageBoxView& box, const std::wstring& text,
                                               const std::vector<int>& buttons, BoxIcon icon);

// What the program must show for `message`, a Windows-1252 text that names
// `ansiPieces` (paths, the system's reasons) in the ANSI code page: each
// piece as the system spells it, the rest as Windows-1252.
std::wstring AsShown(const std::string& message, const std::vector<std::string>& ansiPieces);

// A folder name of letters beyond ASCII that the session's ANSI code page
// holds, in that code page ("Comètes", "Кометы", "彗星"; ASCII in another
// code page): paths of the user's own language, which the program must
// handle as its ANSI file functions always have.
std::string NameInTheAnsiCodePage();

// A scenario: one run of velorin.exe in a fresh working folder. A new
// scenario is a TEST_F of VelorinScenario (or of a fixture derived from it):
// SetUp has started the program and found its main window (Main()); the
// test acts with Click/PostClick/PressKey/SetControlText, waits for what
// appears (WaitForMessageBox, WaitFor), checks texts and states, and may save
// Screenshot("name") for a person to look at. TearDown ends the program.
class VelorinScenario : public ::testing::Test {
 protected:
  // A fresh working folder named after the test, the open-file dialogs'
  // memory of the last folder forgotten (every scenario starts as a new
  // user), velorin.exe started in that folder, its main window shown.
  void SetUp() override;
  // Ends the program if the scenario did not.
  void TearDown() override;

  HWND Main() const { return m_main; }
  ProgramRun& Program() { return *m_run; }
  const std::string& WorkFolder() const { return m_workFolder; }
  std::string WorkPath(const std::string& name) const { return JoinPath(m_workFolder, name); }

  // Every governed control in the state of `step`'s row, the panel showing
  // that step's text (or `panelText` when given), OK and the list enabled.
  void ExpectStep(int step, const std::optional<std::string>& panelText = std::nullopt);

  // From step 0: Next, `source` typed into 1001, Next, `destination` typed
  // into 1003, Next (stopping once `step` is reached).
  void GoToStep(int step, const std::string& source, const std::string& destination);

  // A message box that the main window opened, read; the test fails when none
  // appears. `owner` defaults to the main window.
  HWND WaitForMessageBox(MessageBoxView& view, HWND owner = nullptr);
  // Presses `button` in `box` and waits until the box has gone.
  void Dismiss(HWND box, int button = IDOK);

  // Saves a PNG of `window` (default: the main window) as
  // <build>/screenshots/<name>.png, or at another DPI than 96 as
  // <build>/screenshots/<DPI>dpi/<name>.png; in another code page than
  // Windows-1252 the name ends in its number (<name>-cp1251.png).
  void Screenshot(const std::string& name, HWND window = nullptr);

 private:
  std::string m_workFolder;
  std::optional<ProgramRun> m_run;
  HWND m_main = nullptr;
};

}  // namespace velorin::gui
