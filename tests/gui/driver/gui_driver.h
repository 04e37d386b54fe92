#pragma once

// The test driver's hands and eyes on another process's windows: start the
// program under test, find its windows, read what a person would see (texts,
// enabled states, focus, list entries, message boxes) and act as a person
// would (clicks, keys, typing into a field).
//
// Everything works across processes: texts are read with WM_GETTEXT (the
// window's current text, which GetWindowText does not give for another
// process's controls), and every message sent to the program has a time limit,
// so a hung program fails the test instead of hanging it. Every wait is a poll
// for a condition, bounded by a timeout.
//
// Texts are read and written in UTF-16 (the W messages), as the program's
// Unicode windows hold them. The std::string forms are Windows-1252, the
// code page of the tests' literals and of the program's own texts, converted
// with that code page whatever the session's: "é" read back is 0xE9 on a
// Russian or Japanese system too, and a character that code page lacks reads
// '?'. Paths are in the session's ANSI code page, as the program's ANSI
// file functions take them (the same bytes as Windows-1252 in a French
// session): the path fields are read and written with ControlPath and
// SetControlPath, and so are the folder functions below.

#include <windows.h>

#include <chrono>
#include <cstddef>
#include <string>
#include <vector>

namespace velorin::gui {

using Milliseconds = std::chrono::milliseconds;

// Long enough for the first window of a cold Wine session; a scenario that
// waits longer than this has failed.
constexpr Milliseconds kWaitTimeout{20000};

// Polls `condition` every 10 ms until it yields true or `timeout` has
// passed; returns its last answer. Never throws by itself.
template <class Condition>
bool WaitFor(Condition&& condition, Milliseconds timeout = kWaitTimeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    if (condition()) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    Sleep(10);
  }
}

// --- Texts -----------------------------------------------------------------

std::wstring Windows1252ToUtf16(const std::string& text);
// A character that Windows-1252 lacks becomes '?'.
std::string Utf16ToWindows1252(const std::wstring& text);
// In the ANSI code page of this process (the session's).
std::wstring AnsiToUtf16(const std::string& bytes);
std::string Utf16ToAnsi(const std::wstring& text);

// --- Paths and folders ----------------------------------------------------

// `path` as a Windows program sees it: an absolute path of the Linux build
// machine (starting with '/') becomes drive Z: with backslashes, as Wine maps
// it; any other path is returned unchanged.
std::string WindowsPath(const std::string& path);

// `folder` + one backslash (unless it ends with one) + `name`.
std::string JoinPath(const std::string& folder, const std::string& name);

// Removes `path` (file or folder with everything in it, read-only entries
// included, whatever their names) if it exists, then creates it as an empty
// folder, parents included. False when any step fails.
bool MakeFreshFolder(const std::string& path);

// Forgets the folders that the open-file dialogs of every program of the
// session remember (the current user's ComDlg32 history), so that a dialog
// opens where the platform puts it for a new user. False when the history
// cannot be removed.
bool ForgetFileDialogHistory();

// The folder entries of `folder` (files and folders, without "." and ".."),
// sorted; empty when the folder is missing.
std::vector<std::string> FolderEntries(const std::string& folder);

bool FileExists(const std::string& path);
bool FolderExists(const std::string& path);
// The whole content of a file; false when it cannot be read.
bool ReadFileBytes(const std::string& path, std::string& bytes);
bool WriteFileBytes(const std::string& path, const std::string& bytes);

// --- The program under test ------------------------------------------------

// How ProgramRun starts a program, beyond its path and folder.
struct StartOptions {
  std::string arguments;    // after the quoted path, as they stand
  DWORD creationFlags = 0;  // CreateProcess's, e.g. CREATE_NEW_CONSOLE
  bool hidden = false;      // its first window (a console's too) hidden: SW_HIDE
};

// One run of a program, started in a job object that ends it (and anything
// it started) when this object goes, whatever the test's outcome.
class ProgramRun {
 public:
  // Starts `exe` (by default without arguments) with `workingFolder` as its
  // current folder. Check Started(); on failure LastError() tells why.
  ProgramRun(const std::string& exe, const std::string& workingFolder,
             const StartOptions& options = StartOptions());
  // Terminates the process if it still runs, and waits for it to end.
  ~ProgramRun();
  ProgramRun(const ProgramRun&) = delete;
  ProgramRun& operator=(const ProgramRun&) = delete;

  bool Started() const { return m_process != nullptr; }
  DWORD LastError() const { return m_error; }
  DWORD ProcessId() const { return m_processId; }
  bool HasExited() const;
  // The exit code once it has ended; STILL_ACTIVE before.
  DWORD ExitCode() const;
  // Waits until the process has ended; false on timeout.
  bool WaitForExit(Milliseconds timeout = kWaitTimeout) const;
  void Kill();

 private:
  HANDLE m_job = nullptr;
  HANDLE m_process = nullptr;
  DWORD m_processId = 0;
  DWORD m_error = 0;
};

// --- Windows of the program -------------------------------------------------

// The visible top-level window of process `processId` with exactly this
// caption (found with FindWindowA), or null.
HWND FindTopWindow(DWORD processId, const char* caption);
// Waits for it; null on timeout.
HWND WaitForTopWindow(DWORD processId, const char* caption, Milliseconds timeout = kWaitTimeout);

// Returns once the thread of `window` has handled every message sent before
// (a WM_NULL round trip); false when it does not answer within the timeout.
bool Sync(HWND window);

// The window's whole current text; "" on failure.
std::wstring WindowTextW(HWND window);
std::string WindowText(HWND window);
std::string ClassName(HWND window);
HWND Control(HWND dialog, int id);
std::string ControlText(HWND dialog, int id);
std::wstring ControlTextW(HWND dialog, int id);
// The control's text as a path, in the ANSI code page.
std::string ControlPath(HWND dialog, int id);
// False for a missing control as well.
bool IsControlEnabled(HWND dialog, int id);
// Replaces the control's text, as typing would (WM_SETTEXT).
bool SetControlText(HWND dialog, int id, const std::string& text);
bool SetControlTextW(HWND dialog, int id, const std::wstring& text);
// Types `path`, in the ANSI code page.
bool SetControlPath(HWND dialog, int id, const std::string& path);

// The window that has the keyboard focus in the thread of `window`; null
// when none.
HWND FocusedWindow(HWND window);

// Moves the keyboard focus to control `id` as the dialog manager does
// (WM_NEXTDLGCTL) and waits until it is there.
bool FocusControl(HWND dialog, int id);
// Asks `dialog` to move the focus to `window` (one of its controls, or a
// window inside one) as the dialog manager does, and returns once the dialog
// has handled it, wherever the focus went. False when it does not answer.
bool SendFocusTo(HWND dialog, HWND window);

// Clicks button `id` and returns after its command has been handled. Only for
// clicks that open no modal window. False when the button is missing, disabled
// or the program does not answer.
bool Click(HWND dialog, int id);
// Clicks button `id` without waiting for the command: for clicks that open a
// modal window. False when the button is missing or disabled.
bool PostClick(HWND dialog, int id);
// Presses and releases the key on the control that has the focus in the
// window's thread, through the program's own message loop (which treats
// Enter and Escape as a dialog does).
bool PressKey(HWND window, WORD virtualKey);
// Types `text` (Windows-1252 bytes) as characters (WM_CHAR), each into the
// control that has the focus in the window's thread at that moment, through
// the program's own message loop. False when a character cannot be posted.
bool TypeText(HWND window, const std::string& text);

// The selection of an edit control: first selected character and the one
// after the last (equal when nothing is selected); {-1, -1} on failure.
struct TextSelection {
  int start = -1;
  int end = -1;
  bool operator==(const TextSelection& other) const {
    return start == other.start && end == other.end;
  }
};
TextSelection EditSelection(HWND edit);

// The list box's entries in order; one entry ("" when there is none).
std::vector<std::string> ListBoxItems(HWND list);
std::string ListBoxItem(HWND list, int index);
int ListBoxCount(HWND list);

// --- Dialogs and message boxes ------------------------------------------------

// A visible dialog window (class "#32770") owned by `owner`, or null.
HWND FindOwnedDialog(HWND owner);
HWND WaitForOwnedDialog(HWND owner, Milliseconds timeout = kWaitTimeout);
// Waits until the window no longer exists.
bool WaitForWindowGone(HWND window, Milliseconds timeout = kWaitTimeout);

// The icon a message box shows, told by its picture: the box's icon
// control is compared, pixel for pixel, with the system's stock icons
// (LoadIcon(NULL, IDI_...)) drawn on the control's background (icon handles
// are the program's own and mean nothing in the driver). None when the box
// has no icon control or it shows only its background; Unknown when it
// shows a picture other than the stock icons.
enum class BoxIcon { None, Exclamation, Stop, Question, Information, Unknown };
const char* ToString(BoxIcon icon);
BoxIcon MessageBoxIcon(HWND box);

struct MessageBoxView {
  std::string caption;
  std::string text;          // the static text with ID 0xFFFF
  std::wstring wideText;     // the same as the box holds it
  std::vector<int> buttons;  // IDs of the visible buttons, in z-order
  BoxIcon icon = BoxIcon::Unknown;
};
MessageBoxView ReadMessageBox(HWND box);
// Presses the dialog's button `buttonId` without waiting; false when the
// button is missing.
bool PressDialogButton(HWND dialog, int buttonId);

// --- Memory of the program, for messages that carry pointers ----------------

// A block of memory inside the process of `window`, for the messages whose
// parameters point to a structure (list views, the open-file dialog's
// CDM_ messages): the system passes those pointers on unchanged to another
// process. Freed when the object goes.
class RemoteBuffer {
 public:
  RemoteBuffer(HWND window, std::size_t size);
  ~RemoteBuffer();
  RemoteBuffer(const RemoteBuffer&) = delete;
  RemoteBuffer& operator=(const RemoteBuffer&) = delete;

  bool Ok() const { return m_address != nullptr; }
  // The address in the other process, at `offset` bytes into the block.
  LPARAM At(std::size_t offset = 0) const {
    return reinterpret_cast<LPARAM>(static_cast<char*>(m_address) + offset);
  }
  bool Write(const void* data, std::size_t size, std::size_t offset = 0);
  bool Read(void* data, std::size_t size, std::size_t offset = 0) const;

 private:
  HANDLE m_process = nullptr;
  void* m_address = nullptr;
  std::size_t m_size = 0;
};

// --- The system's open-file dialog -------------------------------------------------

// The list view that shows the folder's entries (inside the shell view lst2).
HWND FileListView(HWND fileDialog);
// The texts of the list view's items, in display order.
std::vector<std::string> ListViewItems(HWND list);
// The index of the item with exactly this text; -1 when there is none.
int FindListViewItem(HWND list, const std::string& text);
// Clicks (selects) item `index` with the left button, as a person does;
// DoubleClickListViewItem opens it. False when the item has no rectangle or
// the clicks cannot be posted.
bool ClickListViewItem(HWND list, int index);
bool DoubleClickListViewItem(HWND list, int index);
// The indexes of the selected items.
std::vector<int> SelectedListViewItems(HWND list);

// The folder a Unicode open-file dialog shows (CDM_GETFOLDERPATH), in the
// ANSI code page; "" when it has none.
std::string FileDialogFolder(HWND fileDialog);

// The entries of a combo box's list (e.g. the file-type list), in order.
std::vector<std::string> ComboBoxItems(HWND combo);

// --- The screen's DPI ------------------------------------------------------------

// The DPI of this process's screen (LOGPIXELSY), which the Wine session
// gives every program when it starts (scripts/wine-session.sh); 96 when it
// cannot be read.
int ScreenDpi();
// `pixels` of a 96-DPI screen at ScreenDpi(), rounded to the nearest pixel
// (MulDiv): 4 pixels are 5 at 120 DPI, 6 at 144, 8 at 192.
int AtScreenDpi(int pixels);
// The DPI this test program was asked to run at (VELORIN_WINE_DPI, which
// CTest sets for the runs at other DPIs), or 0 when none was asked.
int RequestedDpi();

// True when the screen shows `icon` (an icon of this process), drawn at
// `size` x `size` pixels without scaling, with its top-left corner within
// the first `reach` x `reach` pixels of `window`'s frame (where a caption
// shows its small icon): every pixel that the icon covers, the same on a
// black and on a white background, shows the icon's colour there.
bool ShowsIconNearTopLeft(HWND window, HICON icon, int size, int reach);

// --- Screenshots ---------------------------------------------------------------

// How many rows of pixels of what the screen shows of the window's client
// area hold a pixel of another colour than `background`; -1 when the screen
// cannot be captured.
int RowsShowingOtherThan(HWND window, COLORREF background);

// Saves what the screen shows of `window` (frame included) as a PNG file,
// once two captures in a row are identical (the program has finished
// drawing) or the timeout has passed. False when the capture or the file
// fails.
bool SaveScreenshot(HWND window, const std::string& pngPath, Milliseconds timeout = Milliseconds{5000});

}  // namespace velorin::gui
