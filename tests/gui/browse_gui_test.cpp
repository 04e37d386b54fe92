// velorin.exe end to end with its two browse buttons: the open-file dialog
// and the name preview, the folder picker with its folder check, and the
// typical run of the wizard without typing a path into the main window. The
// dialogs are the ones the program opens, checked as they come (caption,
// file types, controls shown and hidden, first folder), and used through
// their lists as a person uses them.
#include <windows.h>
#include <dlgs.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "line_reader.h"
#include "file_dialog_message.h"
#include "gui_driver.h"
#include "program_resources.h"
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
constexpr int kReadOnlyBox = 0x410;    // chx1
constexpr int kShellView = 0x461;      // lst2, the visible list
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

// The caption the system gives an open-file dialog whose program sets none:
// the one of its own Explorer-style template, in the session's language.
std::string SystemOpenDialogCaption() {
  const ResourceModule comdlg32("comdlg32.dll");
  const std::optional<std::string> bytes =
      comdlg32.Bytes(RT_DIALOG, MAKEINTRESOURCEA(NEWFILEOPENORD));
  const std::optional<DialogTemplate> dialog =
      bytes ? ParseDialogTemplate(*bytes) : std::nullopt;
  return dialog ? dialog->title : std::string("(no template)");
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
  // The open-file dialog over the main window, once it is on the screen and
  // lists the folder it opened in.
  HWND WaitForFileDialog() {
    HWND dialog = nullptr;
    EXPECT_TRUE(WaitFor([&] {
      dialog = FindOwnedDialog(Main());
      return dialog != nullptr && GetDlgItem(dialog, kFileList) != nullptr &&
             FileListView(dialog) != nullptr && !FileDialogFolder(dialog).empty();
    })) << "no open-file dialog appeared";
    return dialog;
  }

  // The folder picker over the main window, once its rework is done and its
  // box shows the first folder.
  HWND WaitForPicker() {
    HWND dialog = nullptr;
    EXPECT_TRUE(WaitFor([&] {
      dialog = FindOwnedDialog(Main());
      return dialog != nullptr && WindowText(dialog) == kPickerTitle &&
             GetDlgItem(dialog, kFolderEdit) != nullptr &&
             !ControlPath(dialog, kFolderEdit).empty();
    })) << "no folder picker appeared";
    return dialog;
  }

  // From the start to step 2, then the destination browse: the picker once
  // it shows its first folder, or null (the test has failed).
  HWND OpenPickerAtTheDestinationStep() {
    GoToStep(2, "Z:\\Soft01Cmt.txt", "");
    if (HasFatalFailure() || !PostClick(Main(), kBrowseDestination)) return nullptr;
    return WaitForPicker();
  }

  // The source browse's dialog as the program opens it: the system's own
  // caption (the program gives none), the one file type "*.*", the
  // file-name box with "*.*", no read-only box, and the folder the program
  // runs in (it gives no first folder, and the session has no history).
  void ExpectTheSourceDialog(HWND dialog) {
    EXPECT_EQ(WindowText(dialog), SystemOpenDialogCaption());
    EXPECT_EQ(ComboBoxItems(GetDlgItem(dialog, kFileTypeList)), std::vector<std::string>{"*.*"});
    for (const int shown : {kFileTypeLabel, kFileTypeList, kFileNameLabel, kFileNameCombo,
                            kShellView, IDOK, IDCANCEL}) {
      EXPECT_TRUE(IsControlVisible(dialog, shown)) << "control " << shown << " is hidden";
    }
    EXPECT_FALSE(IsControlVisible(dialog, kReadOnlyBox)) << "the read-only box is shown";
    EXPECT_EQ(ControlPath(dialog, kFileNameCombo), "*.*");
    EXPECT_EQ(FileDialogFolder(dialog), WorkFolder());
  }

  // The picker as the destination browse opens it: its own caption, no
  // file-type list, no file-name box, no read-only box, its folder box and
  // label, and `folder` in the list and in the box.
  void ExpectThePicker(HWND picker, const std::string& folder) {
    EXPECT_EQ(WindowText(picker), kPickerTitle);
    for (const int hidden : {kFileTypeLabel, kFileTypeList, kFileNameCombo, kReadOnlyBox}) {
      EXPECT_FALSE(IsControlVisible(picker, hidden)) << "control " << hidden << " is shown";
    }
    EXPECT_EQ(GetDlgItem(picker, kFileNameEdit), nullptr);
    for (const int shown : {kFileNameLabel, kFolderEdit, kShellView, IDOK, IDCANCEL}) {
      EXPECT_TRUE(IsControlVisible(picker, shown)) << "control " << shown << " is hidden";
    }
    EXPECT_EQ(ControlText(picker, kFileNameLabel), "Répertoire courant:");
    EXPECT_EQ(ControlText(picker, IDOK), "OK");
    EXPECT_EQ(FileDialogFolder(picker), folder);
    EXPECT_EQ(ControlPath(picker, kFolderEdit), folder);
  }

  // Selects `name` in the dialog's list with a click and presses Open, as a
  // person would.
  void ChooseListedFile(HWND dialog, const std::string& name) {
    HWND list = FileListView(dialog);
    int index = -1;
    ASSERT_TRUE(WaitFor([&] { return (index = FindListViewItem(list, name)) >= 0; }))
        << name << " is not listed; the list holds " << ListViewItems(list).size() << " entries";
    ASSERT_TRUE(ClickListViewItem(list, index));
    ASSERT_TRUE(WaitFor([&] { return SelectedListViewItems(list) == std::vector<int>{index}; }))
        << name << " was not selected";
    // Selecting a file puts its name into the file-name box.
    ASSERT_TRUE(WaitFor([&] { return ControlPath(dialog, kFileNameCombo) == name; }))
        << "the file-name box shows " << ControlPath(dialog, kFileNameCombo);
    ASSERT_TRUE(PressDialogButton(dialog, IDOK));
    ASSERT_TRUE(WaitForWindowGone(dialog)) << "the open-file dialog did not close";
    ASSERT_TRUE(Sync(Main()));
  }

  // Opens the listed folder `name` with a double click and waits until the
  // dialog shows it.
  void OpenListedFolder(HWND dialog, const std::string& name) {
    HWND list = FileListView(dialog);
    const std::string folder = JoinPath(FileDialogFolder(dialog), name);
    int index = -1;
    ASSERT_TRUE(WaitFor([&] { return (index = FindListViewItem(list, name)) >= 0; }))
        << name << " is not listed";
    ASSERT_TRUE(DoubleClickListViewItem(list, index));
    ASSERT_TRUE(WaitFor([&] { return FileDialogFolder(dialog) == folder; }))
        << "the dialog shows " << FileDialogFolder(dialog) << ", not " << folder;
  }

  // Types `path` into the file-name box and presses Open.
  void TypeFileNameAndOpen(HWND dialog, const std::string& path) {
    ASSERT_TRUE(SetControlPath(dialog, kFileNameCombo, path));
    ASSERT_EQ(ControlPath(dialog, kFileNameCombo), path);
    ASSERT_TRUE(PressDialogButton(dialog, IDOK));
    ASSERT_TRUE(WaitForWindowGone(dialog)) << "the open-file dialog did not close";
    ASSERT_TRUE(Sync(Main()));
  }

  // The source browse with a file of the working folder, chosen in the list.
  void BrowseListedSource(const std::string& name) {
    ASSERT_TRUE(PostClick(Main(), kBrowseSource));
    HWND dialog = WaitForFileDialog();
    ASSERT_NE(dialog, nullptr);
    ASSERT_NO_FATAL_FAILURE(ChooseListedFile(dialog, name));
  }

  // The source browse with a path typed into the file-name box.
  void BrowseTypedSource(const std::string& path) {
    ASSERT_TRUE(PostClick(Main(), kBrowseSource));
    HWND dialog = WaitForFileDialog();
    ASSERT_NE(dialog, nullptr);
    ASSERT_NO_FATAL_FAILURE(TypeFileNameAndOpen(dialog, path));
  }

  // Types `folder` into the picker's edit box and presses OK.
  void TypeFolderAndConfirm(HWND picker, const std::string& folder) {
    ASSERT_TRUE(SetControlPath(picker, kFolderEdit, folder));
    ASSERT_TRUE(PressDialogButton(picker, IDOK));
  }

  // The sample element file, copied into the working folder.
  std::string CopySampleHere(const std::string& name) {
    std::string sample;
    EXPECT_TRUE(ReadFileBytes(SampleSourcePath(), sample));
    EXPECT_TRUE(WriteFileBytes(WorkPath(name), sample));
    return WorkPath(name);
  }
};

TEST_F(Browsing, SourceBrowseFillsTheFieldAndListsTheChosenFileOnly) {
  const std::string source = CopySampleHere("Soft01Cmt.txt");
  ASSERT_TRUE(CreateDirectoryA(WorkPath("Bases").c_str(), nullptr));
  const std::vector<std::string> names = ExpectedNames(source);
  ASSERT_EQ(names.size(), 33u);
  // A second file: the sample's last three comets.
  std::string sample;
  ASSERT_TRUE(ReadFileBytes(source, sample));
  std::size_t cut = sample.size() - 1;
  for (int lines = 0; lines < 3; ++lines) cut = sample.rfind('\n', cut - 1);
  const std::string other = WorkPath("Soft02Cmt.txt");
  ASSERT_TRUE(WriteFileBytes(other, sample.substr(cut + 1)));
  const std::vector<std::string> otherNames = ExpectedNames(other);
  ASSERT_EQ(otherNames, (std::vector<std::string>(names.end() - 3, names.end())));
  ASSERT_NO_FATAL_FAILURE(GoToStep(1, "", ""));

  // The dialog as the program opens it; Cancel changes nothing.
  ASSERT_TRUE(PostClick(Main(), kBrowseSource));
  HWND dialog = WaitForFileDialog();
  ASSERT_NE(dialog, nullptr);
  ExpectTheSourceDialog(dialog);
  EXPECT_EQ(ListViewItems(FileListView(dialog)),
            (std::vector<std::string>{"Bases", "Soft01Cmt.txt", "Soft02Cmt.txt"}));
  Screenshot("open-file-dialog", dialog);
  ASSERT_NO_FATAL_FAILURE(Dismiss(dialog, IDCANCEL));
  EXPECT_EQ(ControlPath(Main(), kSourcePath), "");
  EXPECT_EQ(ListBoxCount(Control(Main(), kNameList)), 0);

  ASSERT_NO_FATAL_FAILURE(BrowseListedSource("Soft01Cmt.txt"));
  EXPECT_EQ(ControlPath(Main(), kSourcePath), source);
  EXPECT_EQ(ListBoxItems(Control(Main(), kNameList)), names);
  ExpectStep(1);
  Screenshot("main-with-name-list");

  // The same file again: its names once.
  ASSERT_NO_FATAL_FAILURE(BrowseListedSource("Soft01Cmt.txt"));
  EXPECT_EQ(ListBoxItems(Control(Main(), kNameList)), names);
  EXPECT_EQ(ControlPath(Main(), kSourcePath), source);

  // Another file: its names only, from the top of the list.
  ASSERT_NO_FATAL_FAILURE(BrowseListedSource("Soft02Cmt.txt"));
  EXPECT_EQ(ControlPath(Main(), kSourcePath), other);
  EXPECT_EQ(ListBoxItems(Control(Main(), kNameList)), otherNames);
  Screenshot("main-with-second-name-list");

  // A path typed into the field lists nothing, and leaves the list as it is.
  ASSERT_TRUE(SetControlPath(Main(), kSourcePath, source));
  ASSERT_TRUE(Sync(Main()));
  EXPECT_EQ(ListBoxItems(Control(Main(), kNameList)), otherNames);
  ExpectStep(1);
}

TEST_F(Browsing, SourceThatCannotBeOpenedIsNamedAndEmptiesTheList) {
  const std::string source = WorkPath("Soft01Cmt.txt");  // no such file
  ASSERT_NO_FATAL_FAILURE(GoToStep(1, "", ""));
  // The names of a file chosen before, which the failed choice must not leave.
  ASSERT_NO_FATAL_FAILURE(BrowseTypedSource(SampleSourcePath()));
  ASSERT_EQ(ListBoxCount(Control(Main(), kNameList)), 33);
  ASSERT_NO_FATAL_FAILURE(BrowseTypedSource(source));

  MessageBoxView box;
  HWND window = WaitForMessageBox(box);
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(IsProgramMessageBox(box, "Erreur de l'ouverture du fichier " + source, {IDOK},
                                  BoxIcon::Exclamation));
  ASSERT_NO_FATAL_FAILURE(Dismiss(window));

  EXPECT_EQ(ControlPath(Main(), kSourcePath), source);
  EXPECT_EQ(ListBoxCount(Control(Main(), kNameList)), 0);
  ExpectStep(1);
  EXPECT_TRUE(FolderEntries(WorkFolder()).empty());
}

// A path longer than the program's buffer makes the dialog fail: the user
// is told, in French, and nothing changes (it used to pass for a Cancel).
// The path is the shortest that does not fit, MAX_PATH characters: Wine
// 8.0's dialog itself overruns its own buffers with longer ones and ends
// the program.
TEST_F(Browsing, PathLongerThanTheBufferIsReportedNotTakenForCancel) {
  // The folders exist, so that the dialog takes the name as a file to open.
  std::string folder = WorkFolder();
  while (folder.size() < 200) {
    folder = JoinPath(folder, std::string(30, 'd'));
    ASSERT_TRUE(CreateDirectoryA(folder.c_str(), nullptr)) << folder;
  }
  const std::string path =
      JoinPath(folder, std::string(MAX_PATH - 5 - folder.size(), 'n') + ".txt");
  ASSERT_EQ(path.size(), static_cast<std::size_t>(MAX_PATH));
  ASSERT_NO_FATAL_FAILURE(GoToStep(1, "", ""));
  ASSERT_NO_FATAL_FAILURE(BrowseTypedSource(path));

  MessageBoxView box;
  HWND window = WaitForMessageBox(box);
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(IsProgramMessageBox(box,
                                  FileDialogFailureMessage(kFileDialogBufferTooSmall, MAX_PATH - 1),
                                  {IDOK}, BoxIcon::Exclamation));
  Screenshot("message-path-too-long", window);
  ASSERT_NO_FATAL_FAILURE(Dismiss(window));

  EXPECT_EQ(ControlPath(Main(), kSourcePath), "");
  EXPECT_EQ(ListBoxCount(Control(Main(), kNameList)), 0);
  ExpectStep(1);
}

TEST_F(Browsing, FolderPickerIsTheReworkedOpenFileDialog) {
  ASSERT_TRUE(CreateDirectoryA(WorkPath("Bases").c_str(), nullptr));
  ASSERT_TRUE(WriteFileBytes(WorkPath("Soft01Cmt.txt"), "not listed"));
  HWND picker = OpenPickerAtTheDestinationStep();
  ASSERT_NE(picker, nullptr);
  // It opens in the folder the program runs in.
  ExpectThePicker(picker, WorkFolder());
  EXPECT_EQ(ListViewItems(FileListView(picker)), std::vector<std::string>{"Bases"})
      << "only the folders are listed";

  // The picker's offsets, pixels at 96 DPI, grow with the DPI.
  const RECT ok = ClientRectOf(picker, IDOK);
  const RECT cancel = ClientRectOf(picker, IDCANCEL);
  EXPECT_EQ(ok.right, cancel.left - AtScreenDpi(4));
  EXPECT_EQ(ok.top, cancel.top);
  const RECT list = ClientRectOf(picker, kFileList);
  if (cancel.top - list.top > AtScreenDpi(45)) {
    EXPECT_EQ(list.bottom, cancel.top - (AtScreenDpi(45) - AtScreenDpi(25)));
  }
  HWND edit = Control(picker, kFolderEdit);
  ASSERT_NE(edit, nullptr);
  EXPECT_EQ(ClassName(edit), "Edit");
  // Unicode windows, the dialog also after the picker replaced its procedure.
  EXPECT_TRUE(IsWindowUnicode(picker));
  EXPECT_TRUE(IsWindowUnicode(edit));
  EXPECT_TRUE(GetWindowLongA(edit, GWL_EXSTYLE) & WS_EX_CLIENTEDGE);
  Screenshot("folder-picker", picker);

  // The box follows the folder shown, whatever was typed: the folder opened
  // in the list, then its parent after "up one level".
  ASSERT_TRUE(SetControlPath(picker, kFolderEdit, "typed, then replaced"));
  ASSERT_NO_FATAL_FAILURE(OpenListedFolder(picker, "Bases"));
  EXPECT_TRUE(WaitFor([&] { return ControlPath(picker, kFolderEdit) == WorkPath("Bases"); }))
      << "the box shows " << ControlPath(picker, kFolderEdit);
  ASSERT_TRUE(SetControlPath(picker, kFolderEdit, "typed, then replaced"));
  ASSERT_TRUE(PostMessageA(picker, WM_COMMAND, kUpOneLevel, 0));
  EXPECT_TRUE(WaitFor([&] { return ControlPath(picker, kFolderEdit) == WorkFolder(); }))
      << "the box shows " << ControlPath(picker, kFolderEdit);

  ASSERT_NO_FATAL_FAILURE(Dismiss(picker, IDCANCEL));
  EXPECT_EQ(ControlPath(Main(), kDestinationFolder), "");
  ExpectStep(2);
}

TEST_F(Browsing, NewNestedFolderIsCreatedOnYesAndGivenWithOneBackslash) {
  HWND picker = OpenPickerAtTheDestinationStep();
  ASSERT_NE(picker, nullptr);

  // The last level named in the session's own letters.
  const std::string folder = WorkPath("Orbilune\\Mes bases\\" + NameInTheAnsiCodePage());
  ASSERT_NO_FATAL_FAILURE(TypeFolderAndConfirm(picker, folder));
  MessageBoxView question;
  HWND box = WaitForMessageBox(question, picker);
  ASSERT_NE(box, nullptr);
  EXPECT_TRUE(IsProgramMessageBox(
      question, AsShown(folder + "\n\nCe chemin n'existe pas. Voulez-vous le créer ?", {folder}),
      {IDYES, IDNO}, BoxIcon::Question));
  Screenshot("folder-question", box);
  ASSERT_NO_FATAL_FAILURE(Dismiss(box, IDYES));

  ASSERT_TRUE(WaitForWindowGone(picker)) << "the picker stayed open";
  ASSERT_TRUE(Sync(Main()));
  EXPECT_EQ(ControlPath(Main(), kDestinationFolder), folder + "\\");
  EXPECT_TRUE(FolderExists(WorkPath("Orbilune")));
  EXPECT_TRUE(FolderExists(WorkPath("Orbilune\\Mes bases")));
  EXPECT_TRUE(FolderExists(folder));
  ExpectStep(2);
}

TEST_F(Browsing, NoCreatesNothingAndCancelKeepsTheField) {
  const std::string typedBefore = "D:\\Orbilune";
  ASSERT_NO_FATAL_FAILURE(GoToStep(2, "Z:\\Soft01Cmt.txt", ""));
  ASSERT_TRUE(SetControlPath(Main(), kDestinationFolder, typedBefore));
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
  EXPECT_EQ(ControlPath(picker, kFolderEdit), typed);
  EXPECT_TRUE(FolderEntries(WorkFolder()).empty()) << "a folder was created";

  ASSERT_NO_FATAL_FAILURE(Dismiss(picker, IDCANCEL));
  ASSERT_TRUE(Sync(Main()));
  EXPECT_EQ(ControlPath(Main(), kDestinationFolder), typedBefore);
  ExpectStep(2);
}

// The keyboard focus is in the picker's folder box, all its text selected
// (so that typing replaces it), within the wait's time.
::testing::AssertionResult FolderBoxHasTheFocusWithItsTextSelected(HWND picker) {
  HWND box = Control(picker, kFolderEdit);
  const auto whole = [&] {
    return TextSelection{0, static_cast<int>(ControlText(picker, kFolderEdit).size())};
  };
  if (WaitFor([&] { return FocusedWindow(picker) == box && EditSelection(box) == whole(); },
              Milliseconds{5000})) {
    return ::testing::AssertionSuccess();
  }
  HWND focus = FocusedWindow(picker);
  const TextSelection selection = EditSelection(box);
  return ::testing::AssertionFailure()
         << "the focus is on " << (focus != nullptr ? ClassName(focus) : "nothing") << " (ID "
         << GetDlgCtrlID(focus) << ", shown " << (IsWindowVisible(focus) != FALSE)
         << "), the box's selection " << selection.start << " to " << selection.end << " of "
         << whole().end;
}

// The picker opens with the focus in its folder box: what the user types
// replaces the folder shown, and Enter takes the typed folder, not the one
// the list shows.
TEST_F(Browsing, PickerTakesTheFolderTypedOnOpeningWithEnter) {
  const std::string typed = WorkPath("Bases");
  ASSERT_TRUE(CreateDirectoryA(typed.c_str(), nullptr));
  HWND picker = OpenPickerAtTheDestinationStep();
  ASSERT_NE(picker, nullptr);
  ASSERT_EQ(FileDialogFolder(picker), WorkFolder());
  EXPECT_TRUE(FolderBoxHasTheFocusWithItsTextSelected(picker));
  Screenshot("folder-picker-on-opening", picker);

  ASSERT_TRUE(TypeText(picker, typed));
  EXPECT_TRUE(WaitFor([&] { return ControlText(picker, kFolderEdit) == typed; }))
      << "the box shows " << ControlText(picker, kFolderEdit);
  ASSERT_TRUE(PressKey(picker, VK_RETURN));
  ASSERT_TRUE(WaitForWindowGone(picker)) << "Enter did not close the picker";
  ASSERT_TRUE(Sync(Main()));
  EXPECT_EQ(ControlText(Main(), kDestinationFolder), typed + "\\");
  ExpectStep(2);
}

// Wherever the focus would go into a control that the picker hides, the
// folder box takes it, its text selected; a visible control keeps it. (The
// read-only box, hidden by OFN_HIDEREADONLY, is also disabled and never
// takes the focus.)
TEST_F(Browsing, FocusMovedIntoAHiddenControlOfThePickerGoesToTheFolderBox) {
  HWND picker = OpenPickerAtTheDestinationStep();
  ASSERT_NE(picker, nullptr);
  HWND list = FileListView(picker);
  ASSERT_NE(list, nullptr);
  for (const int hidden : {kFileNameCombo, kFileTypeList}) {
    SCOPED_TRACE("control " + std::to_string(hidden));
    ASSERT_FALSE(IsControlVisible(picker, hidden));
    ASSERT_TRUE(SendFocusTo(picker, list));
    ASSERT_TRUE(WaitFor([&] { return FocusedWindow(picker) == list; }, Milliseconds{5000}))
        << "the folder list did not keep the focus";
    ASSERT_TRUE(SendFocusTo(picker, Control(picker, hidden)));
    EXPECT_TRUE(FolderBoxHasTheFocusWithItsTextSelected(picker));
  }
  // What is typed then replaces the box's text.
  ASSERT_TRUE(TypeText(picker, "D:\\Orbilune"));
  EXPECT_TRUE(WaitFor([&] { return ControlText(picker, kFolderEdit) == "D:\\Orbilune"; }))
      << "the box shows " << ControlText(picker, kFolderEdit);
  ASSERT_NO_FATAL_FAILURE(Dismiss(picker, IDCANCEL));
}

// A window of the test driver's own, made the active window of the desktop,
// so that the program's windows are not active; gone with the object.
class WindowInFront {
 public:
  WindowInFront() {
    m_window = CreateWindowExA(0, "STATIC", "Velorin test: another program", WS_POPUP | WS_VISIBLE,
                               0, 0, 80, 40, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
    if (m_window != nullptr) SetForegroundWindow(m_window);
  }
  ~WindowInFront() {
    if (m_window != nullptr) DestroyWindow(m_window);
  }
  WindowInFront(const WindowInFront&) = delete;
  WindowInFront& operator=(const WindowInFront&) = delete;
  HWND Handle() const { return m_window; }

 private:
  HWND m_window = nullptr;
};

HWND ActiveWindowOfThread(HWND window) {
  GUITHREADINFO info{};
  info.cbSize = sizeof info;
  return GetGUIThreadInfo(GetWindowThreadProcessId(window, nullptr), &info) ? info.hwndActive
                                                                             : nullptr;
}

// The picker's boxes are owned by the picker even when another program is
// active: they stay above it, and the picker cannot be used behind them.
TEST_F(Browsing, PickersQuestionIsOwnedByThePickerWhenAnotherProgramIsActive) {
  HWND picker = OpenPickerAtTheDestinationStep();
  ASSERT_NE(picker, nullptr);

  WindowInFront other;
  ASSERT_NE(other.Handle(), nullptr);
  ASSERT_TRUE(WaitFor([&] { return ActiveWindowOfThread(picker) == nullptr; }))
      << "the picker stayed the program's active window";
  const std::string folder = WorkPath("Neuf");
  ASSERT_NO_FATAL_FAILURE(TypeFolderAndConfirm(picker, folder));
  MessageBoxView question;
  HWND box = WaitForMessageBox(question, picker);
  ASSERT_NE(box, nullptr) << "the question is not owned by the picker";
  EXPECT_TRUE(IsProgramMessageBox(question,
                                  folder + "\n\nCe chemin n'existe pas. Voulez-vous le créer ?",
                                  {IDYES, IDNO}, BoxIcon::Question));
  EXPECT_FALSE(IsWindowEnabled(picker)) << "the picker can be used behind the question";
  ASSERT_NO_FATAL_FAILURE(Dismiss(box, IDNO));
  ASSERT_TRUE(WaitFor([&] { return IsWindowEnabled(picker) != FALSE; }));
  EXPECT_FALSE(FolderExists(folder));
  ASSERT_NO_FATAL_FAILURE(Dismiss(picker, IDCANCEL));
}

// A folder that cannot be created (a file stands in its parent's place) is
// named, and the picker stays open for another choice.
TEST_F(Browsing, FolderThatCannotBeCreatedIsNamedAndThePickerStaysOpen) {
  ASSERT_TRUE(WriteFileBytes(WorkPath("Bases"), "un fichier"));
  const std::string folder = WorkPath("Bases\\" + NameInTheAnsiCodePage());
  ASSERT_NO_FATAL_FAILURE(GoToStep(2, "Z:\\Soft01Cmt.txt", ""));
  ASSERT_TRUE(PostClick(Main(), kBrowseDestination));
  HWND picker = WaitForPicker();
  ASSERT_NE(picker, nullptr);

  ASSERT_NO_FATAL_FAILURE(TypeFolderAndConfirm(picker, folder));
  MessageBoxView question;
  HWND box = WaitForMessageBox(question, picker);
  ASSERT_NE(box, nullptr);
  ASSERT_NO_FATAL_FAILURE(Dismiss(box, IDYES));
  MessageBoxView failure;
  box = WaitForMessageBox(failure, picker);
  ASSERT_NE(box, nullptr);
  EXPECT_TRUE(IsProgramMessageBox(
      failure, AsShown("Impossible de créer le répertoire:\n" + folder, {folder}), {IDOK},
      BoxIcon::Exclamation));
  Screenshot("folder-not-created", box);
  ASSERT_NO_FATAL_FAILURE(Dismiss(box));

  ASSERT_TRUE(Sync(picker));
  EXPECT_TRUE(IsWindowVisible(picker)) << "the picker closed";
  EXPECT_EQ(ControlPath(picker, kFolderEdit), folder);
  EXPECT_EQ(FolderEntries(WorkFolder()), std::vector<std::string>{"Bases"});
  ASSERT_NO_FATAL_FAILURE(Dismiss(picker, IDCANCEL));
  EXPECT_EQ(ControlPath(Main(), kDestinationFolder), "");
}

TEST_F(Browsing, TwoBackslashesInARowAreRefused) {
  HWND picker = OpenPickerAtTheDestinationStep();
  ASSERT_NE(picker, nullptr);

  const std::string typed = WorkFolder() + "\\\\Bases";
  ASSERT_NO_FATAL_FAILURE(TypeFolderAndConfirm(picker, typed));
  MessageBoxView refusal;
  HWND box = WaitForMessageBox(refusal, picker);
  ASSERT_NE(box, nullptr);
  EXPECT_TRUE(IsProgramMessageBox(refusal, "Répertoire invalide", {IDOK}, BoxIcon::Stop));
  Screenshot("folder-invalid", box);
  ASSERT_NO_FATAL_FAILURE(Dismiss(box));

  ASSERT_TRUE(Sync(picker));
  EXPECT_TRUE(IsWindowVisible(picker));
  EXPECT_EQ(ControlPath(picker, kFolderEdit), typed);
  EXPECT_TRUE(FolderEntries(WorkFolder()).empty());
  ASSERT_NO_FATAL_FAILURE(Dismiss(picker, IDCANCEL));
  EXPECT_EQ(ControlPath(Main(), kDestinationFolder), "");
}

// The typical run: every path comes from the two dialogs. Both files lie in
// a folder named in the session's own letters, which the program opens
// through the ANSI code page, as it always has.
TEST_F(Browsing, TypicalRunFromStartToEndWithoutTypingIntoTheMainWindow) {
  std::string golden;
  ASSERT_TRUE(ReadFileBytes(GoldenRecordsPath(), golden)) << GoldenRecordsPath();

  const std::string named = NameInTheAnsiCodePage();
  const std::string folder = WorkPath(named + "\\Bases");
  ASSERT_TRUE(MakeFreshFolder(folder));
  const std::string source = CopySampleHere(named + "\\Soft01Cmt.txt");

  ASSERT_TRUE(Click(Main(), kNext));
  ASSERT_TRUE(PostClick(Main(), kBrowseSource));
  HWND dialog = WaitForFileDialog();
  ASSERT_NE(dialog, nullptr);
  ASSERT_NO_FATAL_FAILURE(OpenListedFolder(dialog, named));
  ASSERT_NO_FATAL_FAILURE(ChooseListedFile(dialog, "Soft01Cmt.txt"));
  EXPECT_EQ(ControlPath(Main(), kSourcePath), source);
  EXPECT_EQ(ListBoxCount(Control(Main(), kNameList)), 33);
  ASSERT_TRUE(Click(Main(), kNext));
  ExpectStep(2);

  // Down to the folder through the picker's list, then OK on it.
  ASSERT_TRUE(PostClick(Main(), kBrowseDestination));
  HWND picker = WaitForPicker();
  ASSERT_NE(picker, nullptr);
  // It opens where the source was chosen: the dialogs remember the last
  // folder.
  ExpectThePicker(picker, WorkPath(named));
  ASSERT_NO_FATAL_FAILURE(OpenListedFolder(picker, "Bases"));
  EXPECT_TRUE(WaitFor([&] { return ControlPath(picker, kFolderEdit) == folder; }))
      << "the box shows " << ControlPath(picker, kFolderEdit);
  Screenshot("folder-picker-in-bases", picker);
  ASSERT_TRUE(PressDialogButton(picker, IDOK));
  ASSERT_TRUE(WaitForWindowGone(picker));
  ASSERT_TRUE(Sync(Main()));
  EXPECT_EQ(ControlPath(Main(), kDestinationFolder), folder + "\\");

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

// The names are Windows-1252 bytes of the source file and show as such in
// every session: é, Š, €, Ÿ and one of the five bytes the code page leaves
// undefined, which Windows shows as the control character U+0081.
TEST_F(Browsing, NamesShowAsTheirWindows1252Bytes) {
  const std::string names[] = {"C/1939 B1 V\xE4is\xE4l\xE4", "C/2025 Z9 Com\xE8te \x8A\x80\x9F",
                               "P/2025 Y8 \x81"};
  std::string file;
  for (const std::string& name : names) file += name + std::string(47 - name.size(), ' ') + "x\n";
  const std::string source = WorkPath("Accents.txt");
  ASSERT_TRUE(WriteFileBytes(source, file));
  ASSERT_NO_FATAL_FAILURE(GoToStep(1, "", ""));
  ASSERT_NO_FATAL_FAILURE(BrowseTypedSource(source));

  HWND list = Control(Main(), kNameList);
  EXPECT_EQ(ListBoxItems(list), std::vector<std::string>(std::begin(names), std::end(names)));
  Screenshot("main-with-accented-names");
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
  ASSERT_TRUE(SetControlPath(dialog, box, source));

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
