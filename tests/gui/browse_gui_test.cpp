// velorin.exe end to end with its two browse buttons: the open-file dialog
// and the name preview, the folder picker with its folder check, and the
// typical run of the wizard without typing a path into the main window.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "element_file.h"
#include "gui_driver.h"
#include "velorin_session.h"

namespace velorin::gui {
namespace {

// Controls of the system's open-file dialog, by their standard IDs.
constexpr int kFileTypeLabel = 0x441;  // stc2
constexpr int kFileNameLabel = 0x442;  // stc3
constexpr int kFileTypeList = 0x470;   // cmb1
constexpr int kFileNameCombo = 0x47C;  // cmb13, the file-name box since Windows 2000
constexpr int kFileNameEdit = 0x480;   // edt1, the file-name box before that
constexpr int kFileList = 0x460;       // lst1
// The folder picker's own edit box.
constexpr int kFolderEdit = 102;
// The "up one level" command of the dialog's toolbar.
constexpr int kUpOneLevel = 0xA001;

const char kPickerTitle[] = "Sélectionner un répertoire";

// What the name preview must list for `path`: for each line that the
// conversion reads, its first 47 characters without white space at either end.
std::vector<std::string> ExpectedNames(const std::string& path) {
  std::vector<std::string> names;
  const ReadOutcome outcome = ForEachElementLine(path, [&](std::string_view line) {
    std::string_view name = line.substr(0, 47);
    const char* const blanks = " \t\n\v\f\r";
    const std::size_t first = name.find_first_not_of(blanks);
    name = first == std::string_view::npos ? std::string_view() : name.substr(first);
    name = name.substr(0, name.find_last_not_of(blanks) + 1);
    names.emplace_back(name);
  });
  EXPECT_EQ(outcome, ReadOutcome::Completed) << path;
  return names;
}

RECT ClientRectOf(HWND dialog, int id) {
  RECT rect{};
  HWND control = GetDlgItem(dialog, id);
  if (control != nullptr && GetWindowRect(control, &rect)) {
    MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&rect), 2);
  }
  return rect;
}

bool IsControlVisible(HWND dialog, int id) {
  HWND control = GetDlgItem(dialog, id);
  return control != nullptr && IsWindowVisible(control);
}

class Browsing : public VelorinScenario {
 protected:
  // The open-file dialog over the main window, once it is on the screen.
  HWND WaitForFileDialog() {
    HWND dialog = nullptr;
    EXPECT_TRUE(WaitFor([&] {
      dialog = FindOwnedDialog(Main());
      return dialog != nullptr && GetDlgItem(dialog, kFileList) != nullptr;
    })) << "no open-file dialog appeared";
    return dialog;
  }

  // The folder picker over the main window, once its rework is done.
  HWND WaitForPicker() {
    HWND dialog = nullptr;
    EXPECT_TRUE(WaitFor([&] {
      dialog = FindOwnedDialog(Main());
      return dialog != nullptr && WindowText(dialog) == kPickerTitle &&
             GetDlgItem(dialog, kFolderEdit) != nullptr;
    })) << "no folder picker appeared";
    return dialog;
  }

  // Types `path` into the file-name box and presses Open, as a person would.
  void ChooseFile(HWND dialog, const std::string& path) {
    const int box = GetDlgItem(dialog, kFileNameEdit) != nullptr ? kFileNameEdit : kFileNameCombo;
    ASSERT_TRUE(SetControlText(dialog, box, path));
    ASSERT_EQ(ControlText(dialog, box), path);
    ASSERT_TRUE(PressDialogButton(dialog, IDOK));
    ASSERT_TRUE(WaitForWindowGone(dialog)) << "the open-file dialog did not close";
    ASSERT_TRUE(Sync(Main()));
  }

  void BrowseSource(const std::string& path) {
    ASSERT_TRUE(PostClick(Main(), kBrowseSource));
    HWND dialog = WaitForFileDialog();
    ASSERT_NE(dialog, nullptr);
    ASSERT_NO_FATAL_FAILURE(ChooseFile(dialog, path));
  }

  // Types `folder` into the picker's edit box and presses OK.
  void TypeFolderAndConfirm(HWND picker, const std::string& folder) {
    ASSERT_TRUE(SetControlText(picker, kFolderEdit, folder));
    ASSERT_TRUE(PressDialogButton(picker, IDOK));
  }
};

TEST_F(Browsing, SourceBrowseFillsTheFieldAndAppendsTheNamesEachTime) {
  const std::string source = SampleSourcePath();
  const std::vector<std::string> names = ExpectedNames(source);
  ASSERT_EQ(names.size(), 33u);
  ASSERT_NO_FATAL_FAILURE(GoToStep(1, "", ""));

  // Cancel changes nothing.
  ASSERT_TRUE(PostClick(Main(), kBrowseSource));
  HWND dialog = WaitForFileDialog();
  ASSERT_NE(dialog, nullptr);
  Screenshot("open-file-dialog", dialog);
  ASSERT_NO_FATAL_FAILURE(Dismiss(dialog, IDCANCEL));
  EXPECT_EQ(ControlText(Main(), kSourcePath), "");
  EXPECT_EQ(ListBoxCount(Control(Main(), kNameList)), 0);

  ASSERT_NO_FATAL_FAILURE(BrowseSource(source));
  EXPECT_EQ(ControlText(Main(), kSourcePath), source);
  EXPECT_EQ(ListBoxItems(Control(Main(), kNameList)), names);
  ExpectStep(1);
  Screenshot("main-with-name-list");

  // The same file again: its names once more, after the first ones.
  ASSERT_NO_FATAL_FAILURE(BrowseSource(source));
  std::vector<std::string> twice = names;
  twice.insert(twice.end(), names.begin(), names.end());
  EXPECT_EQ(ListBoxItems(Control(Main(), kNameList)), twice);
  EXPECT_EQ(ControlText(Main(), kSourcePath), source);
  ExpectStep(1);
}

TEST_F(Browsing, SourceThatCannotBeOpenedIsNamedAndListsNothing) {
  const std::string source = WorkPath("Soft01Cmt.txt");  // no such file
  ASSERT_NO_FATAL_FAILURE(GoToStep(1, "", ""));
  ASSERT_NO_FATAL_FAILURE(BrowseSource(source));

  MessageBoxView box;
  HWND window = WaitForMessageBox(box);
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(IsProgramMessageBox(box, "Erreur de l'ouverture du fichier " + source, {IDOK}));
  ASSERT_NO_FATAL_FAILURE(Dismiss(window));

  EXPECT_EQ(ControlText(Main(), kSourcePath), source);
  EXPECT_EQ(ListBoxCount(Control(Main(), kNameList)), 0);
  ExpectStep(1);
  EXPECT_TRUE(FolderEntries(WorkFolder()).empty());
}

TEST_F(Browsing, FolderPickerIsTheReworkedOpenFileDialog) {
  ASSERT_NO_FATAL_FAILURE(GoToStep(2, "Z:\\Soft01Cmt.txt", ""));
  ASSERT_TRUE(PostClick(Main(), kBrowseDestination));
  HWND picker = WaitForPicker();
  ASSERT_NE(picker, nullptr);

  EXPECT_EQ(ControlText(picker, kFileNameLabel), "Répertoire courant:");
  EXPECT_EQ(ControlText(picker, IDOK), "OK");
  const RECT ok = ClientRectOf(picker, IDOK);
  const RECT cancel = ClientRectOf(picker, IDCANCEL);
  EXPECT_EQ(ok.right, cancel.left - 4);
  EXPECT_EQ(ok.top, cancel.top);
  const RECT list = ClientRectOf(picker, kFileList);
  if (cancel.top - list.top > 45) {
    EXPECT_EQ(list.bottom, cancel.top - 20);
  }

  HWND edit = Control(picker, kFolderEdit);
  ASSERT_NE(edit, nullptr);
  EXPECT_EQ(ClassName(edit), "Edit");
  EXPECT_TRUE(IsWindowVisible(edit));
  EXPECT_TRUE(GetWindowLongA(edit, GWL_EXSTYLE) & WS_EX_CLIENTEDGE);
  for (const int hidden : {kFileNameCombo, kFileNameEdit, kFileTypeLabel, kFileTypeList}) {
    EXPECT_FALSE(IsControlVisible(picker, hidden)) << "control " << hidden;
  }

  // The box follows the folder shown: the first one as soon as the dialog
  // shows it (the platform chooses it: the current folder, or the one last
  // used), then its parent after "up one level", whatever was typed.
  std::string first;
  EXPECT_TRUE(WaitFor([&] {
    first = ControlText(picker, kFolderEdit);
    return !first.empty();
  })) << "the box stayed empty";
  EXPECT_TRUE(FolderExists(first)) << first;
  Screenshot("folder-picker", picker);
  ASSERT_TRUE(SetControlText(picker, kFolderEdit, "typed, then replaced"));
  ASSERT_TRUE(PostMessageA(picker, WM_COMMAND, kUpOneLevel, 0));
  const std::string trimmed = first.back() == '\\' ? first.substr(0, first.size() - 1) : first;
  std::string parent = trimmed.substr(0, trimmed.find_last_of('\\'));
  if (parent.size() == 2) parent += '\\';  // a drive root keeps its backslash
  EXPECT_TRUE(WaitFor([&] { return ControlText(picker, kFolderEdit) == parent; }))
      << "expected " << parent << ", the box shows " << ControlText(picker, kFolderEdit);

  ASSERT_NO_FATAL_FAILURE(Dismiss(picker, IDCANCEL));
  EXPECT_EQ(ControlText(Main(), kDestinationFolder), "");
  ExpectStep(2);
}

TEST_F(Browsing, NewNestedFolderIsCreatedOnYesAndGivenWithOneBackslash) {
  ASSERT_NO_FATAL_FAILURE(GoToStep(2, "Z:\\Soft01Cmt.txt", ""));
  ASSERT_TRUE(PostClick(Main(), kBrowseDestination));
  HWND picker = WaitForPicker();
  ASSERT_NE(picker, nullptr);

  const std::string folder = WorkPath("Orbilune\\Bases de données\\Comètes");
  ASSERT_NO_FATAL_FAILURE(TypeFolderAndConfirm(picker, folder));
  MessageBoxView question;
  HWND box = WaitForMessageBox(question, picker);
  ASSERT_NE(box, nullptr);
  EXPECT_TRUE(IsProgramMessageBox(
      question, folder + "\n\nCe chemin n'existe pas. Voulez-vous le créer ?",
      {IDYES, IDNO}));
  Screenshot("folder-question", box);
  ASSERT_NO_FATAL_FAILURE(Dismiss(box, IDYES));

  ASSERT_TRUE(WaitForWindowGone(picker)) << "the picker stayed open";
  ASSERT_TRUE(Sync(Main()));
  EXPECT_EQ(ControlText(Main(), kDestinationFolder), folder + "\\");
  EXPECT_TRUE(FolderExists(WorkPath("Orbilune")));
  EXPECT_TRUE(FolderExists(WorkPath("Orbilune\\Bases de données")));
  EXPECT_TRUE(FolderExists(folder));
  ExpectStep(2);
}

TEST_F(Browsing, NoCreatesNothingAndCancelKeepsTheField) {
  const std::string typedBefore = "D:\\Orbilune";
  ASSERT_NO_FATAL_FAILURE(GoToStep(2, "Z:\\Soft01Cmt.txt", ""));
  ASSERT_TRUE(SetControlText(Main(), kDestinationFolder, typedBefore));
  ASSERT_TRUE(PostClick(Main(), kBrowseDestination));
  HWND picker = WaitForPicker();
  ASSERT_NE(picker, nullptr);

  const std::string typed = WorkPath("Orbilune\\Bases\\");
  ASSERT_NO_FATAL_FAILURE(TypeFolderAndConfirm(picker, typed));
  MessageBoxView question;
  HWND box = WaitForMessageBox(question, picker);
  ASSERT_NE(box, nullptr);
  // The question names the folder without its final backslash.
  EXPECT_EQ(question.text,
            WorkPath("Orbilune\\Bases") + "\n\nCe chemin n'existe pas. Voulez-vous le créer ?");
  ASSERT_NO_FATAL_FAILURE(Dismiss(box, IDNO));

  ASSERT_TRUE(Sync(picker));
  EXPECT_TRUE(IsWindowVisible(picker)) << "the picker closed";
  EXPECT_EQ(ControlText(picker, kFolderEdit), typed);
  EXPECT_TRUE(FolderEntries(WorkFolder()).empty()) << "a folder was created";

  ASSERT_NO_FATAL_FAILURE(Dismiss(picker, IDCANCEL));
  ASSERT_TRUE(Sync(Main()));
  EXPECT_EQ(ControlText(Main(), kDestinationFolder), typedBefore);
  ExpectStep(2);
}

TEST_F(Browsing, TwoBackslashesInARowAreRefused) {
  ASSERT_NO_FATAL_FAILURE(GoToStep(2, "Z:\\Soft01Cmt.txt", ""));
  ASSERT_TRUE(PostClick(Main(), kBrowseDestination));
  HWND picker = WaitForPicker();
  ASSERT_NE(picker, nullptr);

  const std::string typed = WorkFolder() + "\\\\Bases";
  ASSERT_NO_FATAL_FAILURE(TypeFolderAndConfirm(picker, typed));
  MessageBoxView refusal;
  HWND box = WaitForMessageBox(refusal, picker);
  ASSERT_NE(box, nullptr);
  EXPECT_TRUE(IsProgramMessageBox(refusal, "Répertoire invalide", {IDOK}));
  Screenshot("folder-invalid", box);
  ASSERT_NO_FATAL_FAILURE(Dismiss(box));

  ASSERT_TRUE(Sync(picker));
  EXPECT_TRUE(IsWindowVisible(picker));
  EXPECT_EQ(ControlText(picker, kFolderEdit), typed);
  EXPECT_TRUE(FolderEntries(WorkFolder()).empty());
  ASSERT_NO_FATAL_FAILURE(Dismiss(picker, IDCANCEL));
  EXPECT_EQ(ControlText(Main(), kDestinationFolder), "");
}

// The typical run: every path comes from the two dialogs.
TEST_F(Browsing, TypicalRunFromStartToEndWithoutTypingIntoTheMainWindow) {
  std::string golden;
  ASSERT_TRUE(ReadFileBytes(GoldenRecordsPath(), golden)) << GoldenRecordsPath();

  ASSERT_TRUE(Click(Main(), kNext));
  ASSERT_NO_FATAL_FAILURE(BrowseSource(SampleSourcePath()));
  EXPECT_EQ(ListBoxCount(Control(Main(), kNameList)), 33);
  ASSERT_TRUE(Click(Main(), kNext));
  ExpectStep(2);

  ASSERT_TRUE(PostClick(Main(), kBrowseDestination));
  HWND picker = WaitForPicker();
  ASSERT_NE(picker, nullptr);
  const std::string folder = WorkPath("Orbilune\\Bases");
  ASSERT_NO_FATAL_FAILURE(TypeFolderAndConfirm(picker, folder));
  MessageBoxView question;
  HWND box = WaitForMessageBox(question, picker);
  ASSERT_NE(box, nullptr);
  ASSERT_NO_FATAL_FAILURE(Dismiss(box, IDYES));
  ASSERT_TRUE(WaitForWindowGone(picker));
  ASSERT_TRUE(Sync(Main()));
  EXPECT_EQ(ControlText(Main(), kDestinationFolder), folder + "\\");

  ASSERT_TRUE(Click(Main(), kNext));
  ExpectStep(3);
  ASSERT_TRUE(Click(Main(), kCreateDataFile));
  ExpectStep(3, std::string(kConversionCompleted));
  std::string written;
  ASSERT_TRUE(ReadFileBytes(JoinPath(folder, "velorin.bin"), written));
  EXPECT_TRUE(written == golden) << "velorin.bin differs from the native converter's output ("
                                 << written.size() << " bytes)";

  ASSERT_TRUE(PostClick(Main(), kOk));
  EXPECT_TRUE(Program().WaitForExit()) << "OK did not end the program";
}

// Not a check of speed: prints how long the preview of a large file takes,
// from pressing Open in the open-file dialog to the filled list.
TEST_F(Browsing, MeasureTheNamePreviewOfAHundredThousandLines) {
  constexpr int kLines = 100000;
  std::string sample;
  ASSERT_TRUE(ReadFileBytes(SampleSourcePath(), sample));
  std::string big;
  big.reserve(sample.size() * (kLines / 33 + 1));
  int lines = 0;
  std::size_t at = 0;
  while (lines < kLines) {
    const std::size_t end = sample.find('\n', at);
    big.append(sample, at, end + 1 - at);
    ++lines;
    at = end + 1 >= sample.size() ? 0 : end + 1;
  }
  const std::string source = WorkPath("Soft01Cmt-100000.txt");
  ASSERT_TRUE(WriteFileBytes(source, big));
  const std::vector<std::string> firstNames = ExpectedNames(SampleSourcePath());

  ASSERT_NO_FATAL_FAILURE(GoToStep(1, "", ""));
  ASSERT_TRUE(PostClick(Main(), kBrowseSource));
  HWND dialog = WaitForFileDialog();
  ASSERT_NE(dialog, nullptr);
  const int box = GetDlgItem(dialog, kFileNameEdit) != nullptr ? kFileNameEdit : kFileNameCombo;
  ASSERT_TRUE(SetControlText(dialog, box, source));

  HWND list = Control(Main(), kNameList);
  const auto pressed = std::chrono::steady_clock::now();
  ASSERT_TRUE(PressDialogButton(dialog, IDOK));
  ASSERT_TRUE(WaitFor([&] { return ListBoxCount(list) == kLines; }, Milliseconds{60000}))
      << ListBoxCount(list) << " entries";
  const auto filled = std::chrono::steady_clock::now();
  const long long ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(filled - pressed).count();
  std::printf("[ MEASURE  ] open-file dialog OK to %d names in the list: %lld ms\n", kLines, ms);
  RecordProperty("preview_100000_lines_ms", static_cast<int>(ms));

  // In file order: the first lines' names, and the last lines'.
  for (int i = 0; i < 33; ++i) {
    EXPECT_EQ(ListBoxItem(list, i), firstNames[static_cast<std::size_t>(i)]) << "entry " << i;
    const int late = kLines - 33 + i;
    EXPECT_EQ(ListBoxItem(list, late), firstNames[static_cast<std::size_t>(late % 33)])
        << "entry " << late;
  }
}

}  // namespace
}  // namespace velorin::gui
