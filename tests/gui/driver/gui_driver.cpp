/*
 * Runs a Windows program in a working folder, finds its windows, reads and operates them with
 * messages, and judges icons and drawing by the pixels on the screen. Messages that need an answer
 * go through SendWithTimeout, so a hung program makes one step fail instead of blocking the test.
 * Keys, mouse clicks on list items and dialog buttons are posted and return before they take
 * effect, so the result has to be waited for. List views and file dialogs fill their answers into
 * a RemoteBuffer. File names are held as UTF-8 and window texts as Windows-1252, both converted to
 * and from UTF-16.
 */
#include "gui_driver.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include <commctrl.h>
#include <commdlg.h>
#include <dlgs.h>

#include "png_file.h"
#include "process_start.h"

namespace velorin::gui {

namespace {

// Time limit of one message sent to the program; far above what any of its
// handlers needs, except a conversion of a very large file.
constexpr UINT kSendTimeoutMs = 10000;

// Sent with the W function: texts travel as UTF-16, untouched by any code
// page.
bool SendWithTimeout(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
  DWORD_PTR answer = 0;
  // SMTO_ABORTIFHUNG: a program that stopped pumping messages fails at once.
  if (!SendMessageTimeoutW(window, message, wParam, lParam, SMTO_ABORTIFHUNG, kSendTimeoutMs,
                           &answer)) {
    // `result` keeps the caller's value here, so a caller must test the return value and not
    // `result` alone.
    return false;
  }
  result = static_cast<LRESULT>(answer);
  return true;
}

// Converts in two calls: the first only measures, the second fills a string of exactly that size.
// The byte count is passed explicitly, so no terminator is counted and zero bytes inside the text
// survive. Empty input returns early because MultiByteToWideChar treats a length of 0 as an error.
std::wstring ToWide(UINT codePage, const std::string& bytes) {
  if (bytes.empty()) return std::wstring();
  const int size = static_cast<int>(bytes.size());
  const int count = MultiByteToWideChar(codePage, 0, bytes.data(), size, nullptr, 0);
  std::wstring text(static_cast<std::size_t>(std::max(0, count)), L'\0');
  MultiByteToWideChar(codePage, 0, bytes.data(), size, text.data(), count);
  return text;
}

// The reverse of ToWide, with the same measure-then-fill pair of calls. Both calls must get the
// same flags, or the measured size might not fit the text written.
std::string ToBytes(UINT codePage, const std::wstring& wide) {
  if (wide.empty()) return std::string();
  const int size = static_cast<int>(wide.size());
  // No look-alikes for Windows-1252: a character it lacks must show as '?'.
  const DWORD flags = codePage == 1252 ? WC_NO_BEST_FIT_CHARS : 0;
  const int count =
      WideCharToMultiByte(codePage, flags, wide.data(), size, nullptr, 0, nullptr, nullptr);
  std::string text(static_cast<std::size_t>(std::max(0, count)), '\0');
  WideCharToMultiByte(codePage, flags, wide.data(), size, text.data(), count, nullptr, nullptr);
  return text;
}

DWORD ThreadOf(HWND window) { return GetWindowThreadProcessId(window, nullptr); }

// With W calls throughout, so that leftovers of a session in another code
// page, whose names this one cannot spell, go too.
bool RemoveTreeW(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  // A path that does not exist counts as removed, so MakeFreshFolder also works on the first run.
  // Any other reason for missing attributes is a failure.
  if (attributes == INVALID_FILE_ATTRIBUTES) return GetLastError() == ERROR_FILE_NOT_FOUND ||
                                                      GetLastError() == ERROR_PATH_NOT_FOUND;
  // Read-only entries would refuse deletion.
  if (attributes & FILE_ATTRIBUTE_READONLY) {
    SetFileAttributesW(path.c_str(), attributes & ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY));
  }
  if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) return DeleteFileW(path.c_str()) != 0;
  // The names are collected first and the search handle closed before anything is deleted: an open
  // search keeps the folder in use, and RemoveDirectoryW below would not get rid of it.
  std::vector<std::wstring> names;
  WIN32_FIND_DATAW data;
  HANDLE find = FindFirstFileW((path + L"\\*").c_str(), &data);
  if (find != INVALID_HANDLE_VALUE) {
    do {
      const std::wstring name = data.cFileName;
      if (name != L"." && name != L"..") names.push_back(name);
    } while (FindNextFileW(find, &data));
    FindClose(find);
  }
  for (const std::wstring& name : names) {
    // The first entry that cannot be deleted ends the whole removal; what was deleted before it
    // stays deleted.
    if (!RemoveTreeW(path + L"\\" + name)) return false;
  }
  return RemoveDirectoryW(path.c_str()) != 0;
}

bool RemoveTree(const std::string& path) { return RemoveTreeW(Utf8ToUtf16(path)); }

// Creates missing parents first, by calling itself on the part before the last backslash. The test
// `slash > 2` stops at the drive's root: for "Z:\a\b" the slash at 4 leads to "Z:\a", whose own
// slash at 2 ends the recursion, so "Z:" is never passed to CreateDirectoryW.
bool MakeFolders(const std::string& path) {
  if (FolderExists(path)) return true;
  const std::size_t slash = path.find_last_of('\\');
  if (slash != std::string::npos && slash > 2 && !MakeFolders(path.substr(0, slash))) return false;
  return CreateDirectoryW(Utf8ToUtf16(path).c_str(), nullptr) != 0 ||
         GetLastError() == ERROR_ALREADY_EXISTS;
}

// A picture as three bytes per pixel, red, green, blue, with rows from top to bottom and no
// padding between them. The pixel at (x, y) starts at byte (y * width + x) * 3; the comparisons
// and the PNG output below rely on this layout.
struct Capture {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgb;
};

// Draws with `paint` (called with a memory device context) into a bitmap of
// `width` x `height` pixels and keeps its pixels in `capture`; false, and
// `capture` untouched, when that fails.
template <class Paint>
bool PaintedPixels(int width, int height, Capture& capture, Paint&& paint) {
  HDC screen = GetDC(nullptr);
  if (screen == nullptr) return false;
  HDC memory = CreateCompatibleDC(screen);
  // The screen's context only serves as the model for the memory context, so it can go back at
  // once, before any path that returns early.
  ReleaseDC(nullptr, screen);
  if (memory == nullptr) return false;
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;  // rows top to bottom
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  bool ok = false;
  if (bitmap != nullptr) {
    HGDIOBJ old = SelectObject(memory, bitmap);
    ok = paint(memory);
    // GDI may hold drawing calls back in a batch. The pixels are read straight from the bitmap's
    // memory below, so the batch must be carried out first.
    GdiFlush();
    if (ok) {
      capture.width = width;
      capture.height = height;
      capture.rgb.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3);
      // At 32 bits a pixel the bitmap's rows need no padding, so one running index covers them
      // all. Each pixel lies in memory as blue, green, red and an unused byte; the loop turns the
      // order round and drops the fourth.
      const auto* bgrx = static_cast<const std::uint8_t*>(bits);
      for (std::size_t i = 0, n = capture.rgb.size() / 3; i < n; ++i) {
        capture.rgb[i * 3 + 0] = bgrx[i * 4 + 2];
        capture.rgb[i * 3 + 1] = bgrx[i * 4 + 1];
        capture.rgb[i * 3 + 2] = bgrx[i * 4 + 0];
      }
    }
    // The bitmap must be out of the context before it is deleted, since GDI does not delete an
    // object that is still selected.
    SelectObject(memory, old);
    DeleteObject(bitmap);
  }
  DeleteDC(memory);
  return ok;
}

// The screen's pixels in `rect` (screen coordinates).
bool CaptureScreenRect(const RECT& rect, Capture& capture) {
  const int width = rect.right - rect.left;
  const int height = rect.bottom - rect.top;
  // Right and bottom lie just outside a RECT, so the differences are the exact size. An empty or
  // inverted rectangle has no pixels and counts as a failure.
  if (width <= 0 || height <= 0) return false;
  return PaintedPixels(width, height, capture, [&rect, width, height](HDC memory) {
    HDC screen = GetDC(nullptr);
    if (screen == nullptr) return false;
    // CAPTUREBLT brings in layered windows too, which a plain SRCCOPY may leave out.
    const bool copied =
        BitBlt(memory, 0, 0, width, height, screen, rect.left, rect.top, SRCCOPY | CAPTUREBLT) != 0;
    ReleaseDC(nullptr, screen);
    return copied;
  });
}

// The screen's pixels under the window's rectangle.
bool CaptureWindow(HWND window, Capture& capture) {
  // The copy comes from the screen and not from the window, so anything that covers the window is
  // in the picture as well.
  RECT rect{};
  return GetWindowRect(window, &rect) && CaptureScreenRect(rect, capture);
}

// `icon` drawn as a static control draws it, stretched over `width` x
// `height`, on a background of `background`.
bool RenderIcon(HICON icon, int width, int height, COLORREF background, Capture& capture) {
  return PaintedPixels(width, height, capture, [=](HDC memory) {
    // The background has to be painted first: DrawIconEx leaves the pixels that the icon's mask
    // makes transparent as they are, and they then show this colour.
    HBRUSH brush = CreateSolidBrush(background);
    RECT all{0, 0, width, height};
    FillRect(memory, &all, brush);
    DeleteObject(brush);
    return DrawIconEx(memory, 0, 0, icon, width, height, 0, nullptr, DI_NORMAL) != 0;
  });
}

std::size_t DifferingPixels(const Capture& a, const Capture& b) {
  // Pictures of different sizes give the largest possible count, so a test for 0 can never take
  // them for equal. Otherwise a pixel counts once, however many of its three colours differ.
  if (a.width != b.width || a.height != b.height) return static_cast<std::size_t>(-1);
  std::size_t count = 0;
  for (std::size_t i = 0; i < a.rgb.size(); i += 3) {
    if (a.rgb[i] != b.rgb[i] || a.rgb[i + 1] != b.rgb[i + 1] || a.rgb[i + 2] != b.rgb[i + 2]) {
      ++count;
    }
  }
  return count;
}

// The visible icon control of a message box, or null.
HWND IconControlOf(HWND box) {
  for (HWND child = GetWindow(box, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
    // The type is a number in the low bits of the style, not a set of flags, so it is masked out
    // and compared whole. SS_ICON is 3, and a plain bit test would also accept SS_CENTER, which is
    // 1.
    if (IsWindowVisible(child) && ClassName(child) == "Static" &&
        (GetWindowLongA(child, GWL_STYLE) & SS_TYPEMASK) == SS_ICON) {
      return child;
    }
  }
  return nullptr;
}

// Carries the wanted owner into the enumeration callback and the result back out. `found` stays
// null when no window matches.
struct OwnedDialogSearch {
  HWND owner;
  HWND found;
};

// "#32770" is the system's window class for dialogs, message boxes included. Returning FALSE ends
// the enumeration at the first match; TRUE goes on to the next window.
BOOL CALLBACK FindOwnedDialogProc(HWND window, LPARAM lParam) {
  auto* search = reinterpret_cast<OwnedDialogSearch*>(lParam);
  if (GetWindow(window, GW_OWNER) == search->owner && IsWindowVisible(window) &&
      ClassName(window) == "#32770") {
    search->found = window;
    return FALSE;
  }
  return TRUE;
}

}  // namespace

// --- Texts ----------------------------------------------------------------

std::wstring Windows1252ToUtf16(const std::string& text) { return ToWide(1252, text); }
std::string Utf16ToWindows1252(const std::wstring& text) { return ToBytes(1252, text); }
std::wstring Utf8ToUtf16(const std::string& bytes) { return ToWide(CP_UTF8, bytes); }
std::string Utf16ToUtf8(const std::wstring& text) { return ToBytes(CP_UTF8, text); }

// --- Paths and folders ------------------------------------------------------

std::string WindowsPath(const std::string& path) {
  // Wine shows the Unix root as drive Z:, so "/home/t/a.txt" becomes "Z:\home\t\a.txt". A path
  // that does not begin with a slash, such as one that already has a drive, comes back unchanged.
  if (path.empty() || path[0] != '/') return path;
  std::string result = "Z:" + path;
  std::replace(result.begin(), result.end(), '/', '\\');
  return result;
}

// Adds a backslash only where one is needed: "C:\" and "a" give "C:\a", not two backslashes. With
// an empty folder the name stays relative.
std::string JoinPath(const std::string& folder, const std::string& name) {
  if (folder.empty() || folder.back() == '\\') return folder + name;
  return folder + '\\' + name;
}

// The order matters: if anything old cannot be removed, no folder is made and the test sees the
// failure instead of running among leftovers.
bool MakeFreshFolder(const std::string& path) { return RemoveTree(path) && MakeFolders(path); }

// The system's file dialogs keep the folders and files last used under this key, which would let
// one test's choice decide where the next dialog opens. The key belongs to the current user, not
// to one program. A key that is not there is already forgotten.
bool ForgetFileDialogHistory() {
  const LSTATUS status = RegDeleteTreeA(
      HKEY_CURRENT_USER, "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\ComDlg32");
  return status == ERROR_SUCCESS || status == ERROR_FILE_NOT_FOUND;
}

// Returns the names sorted, because the order in which the search yields them depends on the file
// system. A folder that cannot be searched gives an empty list too, just like an empty folder;
// check FolderExists where the difference matters.
std::vector<std::string> FolderEntries(const std::string& folder) {
  std::vector<std::string> names;
  WIN32_FIND_DATAW data;
  HANDLE find = FindFirstFileW(Utf8ToUtf16(JoinPath(folder, "*")).c_str(), &data);
  if (find == INVALID_HANDLE_VALUE) return names;
  do {
    const std::string name = Utf16ToUtf8(data.cFileName);
    if (name != "." && name != "..") names.push_back(name);
  } while (FindNextFileW(find, &data));
  FindClose(find);
  std::sort(names.begin(), names.end());
  return names;
}

// Creates one level only and returns false if the folder exists already, unlike MakeFolders.
// Callers that expect an existing folder must ignore the result.
bool MakeFolder(const std::string& path) {
  return CreateDirectoryW(Utf8ToUtf16(path).c_str(), nullptr) != 0;
}

bool FileExists(const std::string& path) {
  const DWORD attributes = GetFileAttributesW(Utf8ToUtf16(path).c_str());
  // INVALID_FILE_ATTRIBUTES has every bit set, the directory bit among them, so it must be ruled
  // out before any single bit is tested. FolderExists would otherwise report a missing path as a
  // folder.
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool FolderExists(const std::string& path) {
  const DWORD attributes = GetFileAttributesW(Utf8ToUtf16(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Leaves `bytes` alone when the file cannot be opened. After a read error it holds what was read
// so far and the result is false: fread returns 0 both at the end and on an error, and only ferror
// tells them apart.
bool ReadFileBytes(const std::string& path, std::string& bytes) {
  std::FILE* file = _wfopen(Utf8ToUtf16(path).c_str(), L"rb");
  if (file == nullptr) return false;
  bytes.clear();
  char buffer[65536];
  std::size_t got = 0;
  while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) bytes.append(buffer, got);
  const bool ok = std::ferror(file) == 0;
  std::fclose(file);
  return ok;
}

bool WriteFileBytes(const std::string& path, const std::string& bytes) {
  std::FILE* file = _wfopen(Utf8ToUtf16(path).c_str(), L"wb");
  if (file == nullptr) return false;
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  // fclose writes out what is still buffered, so its result counts as much as fwrite's. It stands
  // first so that the file is closed even when writing failed.
  return std::fclose(file) == 0 && written;
}

// --- The program under test -------------------------------------------------

ProgramRun::ProgramRun(const std::string& exe, const std::string& workingFolder,
                       const StartOptions& options) {
  m_job = CreateJobObjectA(nullptr, nullptr);
  if (m_job == nullptr) {
    m_error = GetLastError();
    return;
  }
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
  // With this limit, closing the last handle of the job ends every process still in it. That
  // covers programs started by the one under test, and also the case where the test program itself
  // dies before its destructors run.
  limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
  // Without the limit the job would not end the program; TerminateProcess in
  // the destructor still does.
  SetInformationJobObject(m_job, JobObjectExtendedLimitInformation, &limits, sizeof limits);

  // The quotes keep a path with spaces together as the first argument. `arguments` is appended as
  // it stands, so its own quoting is up to the caller. The string has to be writable, because
  // CreateProcessW may change the command line in place.
  std::wstring commandLine = L"\"" + Utf8ToUtf16(exe) + L"\"";
  if (!options.arguments.empty()) commandLine += L" " + Utf8ToUtf16(options.arguments);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  // The system looks at wShowWindow only when STARTF_USESHOWWINDOW is set.
  if (options.hidden) {
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_HIDE;
  }
  PROCESS_INFORMATION info{};
  // Suspended until it is in the job, so that nothing it does escapes it.
  if (!test::CreateProcessPatiently(Utf8ToUtf16(exe).c_str(), commandLine.data(), FALSE,
                                    CREATE_SUSPENDED | options.creationFlags,
                                    Utf8ToUtf16(workingFolder).c_str(), &startup, &info)) {
    m_error = GetLastError();
    return;
  }
  AssignProcessToJobObject(m_job, info.hProcess);
  ResumeThread(info.hThread);
  CloseHandle(info.hThread);
  // The open handle keeps the process object after the program has ended, so its exit status stays
  // readable and its process id is not given to another process.
  m_process = info.hProcess;
  m_processId = info.dwProcessId;
}

// Kill ends and waits for the program alone. Closing the job afterwards takes care of whatever it
// started and left running.
ProgramRun::~ProgramRun() {
  Kill();
  if (m_process != nullptr) CloseHandle(m_process);
  if (m_job != nullptr) CloseHandle(m_job);
}

// A program that never started counts as exited, so loops that wait for a window "or exit" do not
// run to their time limit. The timeout of 0 only looks and does not wait.
bool ProgramRun::HasExited() const {
  return m_process == nullptr || WaitForSingleObject(m_process, 0) == WAIT_OBJECT_0;
}

// Gives STILL_ACTIVE (259) while the program runs, and also when it never started. The value means
// something only once the program has started and HasExited is true.
DWORD ProgramRun::ExitCode() const {
  DWORD code = STILL_ACTIVE;
  if (m_process != nullptr) GetExitCodeProcess(m_process, &code);
  return code;
}

bool ProgramRun::WaitForExit(Milliseconds timeout) const {
  if (m_process == nullptr) return true;
  return WaitForSingleObject(m_process, static_cast<DWORD>(timeout.count())) == WAIT_OBJECT_0;
}

void ProgramRun::Kill() {
  if (m_process == nullptr || HasExited()) return;
  TerminateProcess(m_process, 1);
  // TerminateProcess returns before the process is gone. The wait lets its files be released
  // before the next test clears its folder.
  WaitForSingleObject(m_process, 10000);
}

// --- Windows of the program ----------------------------------------------------

HWND FindTopWindow(DWORD processId, const char* caption) {
  // Each call of FindWindowExW goes on behind the window found last, so windows of other processes
  // with the same caption, and hidden ones, are passed over instead of ending the search.
  HWND window = nullptr;
  const std::wstring wanted = Windows1252ToUtf16(caption);
  while ((window = FindWindowExW(nullptr, window, nullptr, wanted.c_str())) != nullptr) {
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    if (owner == processId && IsWindowVisible(window)) return window;
  }
  return nullptr;
}

HWND WaitForTopWindow(DWORD processId, const char* caption, Milliseconds timeout) {
  HWND window = nullptr;
  WaitFor([&] { return (window = FindTopWindow(processId, caption)) != nullptr; }, timeout);
  return window;
}

// WM_NULL does nothing, so an answer shows that the window's thread is handling messages again.
// Sent messages overtake posted ones: keys or clicks posted before may still be waiting when this
// returns.
bool Sync(HWND window) {
  LRESULT ignored = 0;
  return SendWithTimeout(window, WM_NULL, 0, 0, ignored);
}

// Asks with messages because GetWindowTextW does not read the text of a control in another
// process. One character is added for the terminator, and the text is then cut to the number
// really copied, as the announced length may be larger. A failure looks the same as an empty text.
std::wstring WindowTextW(HWND window) {
  LRESULT length = 0;
  if (window == nullptr || !SendWithTimeout(window, WM_GETTEXTLENGTH, 0, 0, length)) return {};
  std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
  LRESULT copied = 0;
  if (!SendWithTimeout(window, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()),
                           copied)) {
    return {};
  }
  text.resize(static_cast<std::size_t>(std::max<LRESULT>(0, copied)));
  return text;
}

std::string WindowText(HWND window) { return Utf16ToWindows1252(WindowTextW(window)); }

std::string ClassName(HWND window) {
  char name[256] = {};
  const int length = GetClassNameA(window, name, sizeof name);
  return std::string(name, static_cast<std::size_t>(std::max(0, length)));
}

HWND Control(HWND dialog, int id) { return GetDlgItem(dialog, id); }

std::string ControlText(HWND dialog, int id) { return WindowText(Control(dialog, id)); }

std::wstring ControlTextW(HWND dialog, int id) { return WindowTextW(Control(dialog, id)); }

std::string ControlPath(HWND dialog, int id) { return Utf16ToUtf8(ControlTextW(dialog, id)); }

bool IsControlEnabled(HWND dialog, int id) {
  HWND control = Control(dialog, id);
  return control != nullptr && IsWindowEnabled(control);
}

bool SetControlText(HWND dialog, int id, const std::string& text) {
  return SetControlTextW(dialog, id, Windows1252ToUtf16(text));
}

bool SetControlPath(HWND dialog, int id, const std::string& path) {
  return SetControlTextW(dialog, id, Utf8ToUtf16(path));
}

bool SetControlTextW(HWND dialog, int id, const std::wstring& text) {
  HWND control = Control(dialog, id);
  LRESULT done = 0;
  return control != nullptr &&
         SendWithTimeout(control, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()),
                             done) &&
         done == TRUE;
}

// GetFocus knows only the calling thread's focus, so the window's own thread is asked. Null means
// either that the query failed or that no window of that thread has the focus.
HWND FocusedWindow(HWND window) {
  GUITHREADINFO info{};
  info.cbSize = sizeof info;
  if (!GetGUIThreadInfo(ThreadOf(window), &info)) return nullptr;
  return info.hwndFocus;
}

bool FocusControl(HWND dialog, int id) {
  HWND control = Control(dialog, id);
  return control != nullptr && SendFocusTo(dialog, control) &&
         WaitFor([&] { return FocusedWindow(dialog) == control; }, Milliseconds{5000});
}

bool SendFocusTo(HWND dialog, HWND window) {
  LRESULT ignored = 0;
  // TRUE as the last argument says that the first one is a window handle and not a direction. The
  // dialog moves the focus itself, which also keeps its default button right; SetFocus from here
  // would not reach another process's window.
  return window != nullptr &&
         SendWithTimeout(dialog, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(window), TRUE, ignored);
}

// Returns once the button's handler has finished. If the handler opens a modal dialog, it does not
// finish until that dialog closes and the call runs into its time limit; PostClick is the one to
// use there.
bool Click(HWND dialog, int id) {
  HWND button = Control(dialog, id);
  LRESULT ignored = 0;
  return button != nullptr && IsWindowEnabled(button) &&
         SendWithTimeout(button, BM_CLICK, 0, 0, ignored);
}

bool PostClick(HWND dialog, int id) {
  HWND button = Control(dialog, id);
  return button != nullptr && IsWindowEnabled(button) && PostMessageA(button, BM_CLICK, 0, 0);
}

bool PressKey(HWND window, WORD virtualKey) {
  HWND target = FocusedWindow(window);
  if (target == nullptr) target = window;
  const UINT scanCode = MapVirtualKeyA(virtualKey, MAPVK_VK_TO_VSC);
  // The low 16 bits hold the repeat count and the scan code starts at bit 16; a release also sets
  // bits 30 (was down) and 31 (goes up). Enter, with scan code 0x1C, gives 0x001C0001 and then
  // 0xC01C0001. Both are posted, so they pass through the program's message loop, where dialog
  // navigation and the translation into characters take place.
  const LPARAM down = 1 | (static_cast<LPARAM>(scanCode) << 16);
  const LPARAM up = down | (LPARAM{1} << 30) | (LPARAM{1} << 31);
  return PostMessageA(target, WM_KEYDOWN, virtualKey, down) &&
         PostMessageA(target, WM_KEYUP, virtualKey, up);
}

bool TypeText(HWND window, const std::string& text) {
  for (const char ch : text) {
    // The focus is looked up anew for each character, since an earlier one may have moved it.
    HWND target = FocusedWindow(window);
    if (target == nullptr) target = window;
    // The ANSI message carries the byte; the system converts it with the
    // code page for a Unicode window.
    if (!PostMessageA(target, WM_CHAR, static_cast<unsigned char>(ch), 1)) return false;
  }
  return true;
}

TextSelection EditSelection(HWND edit) {
  // Without its pointer arguments EM_GETSEL answers with both positions in
  // one value, which crosses processes.
  LRESULT both = 0;
  if (edit == nullptr || !SendWithTimeout(edit, EM_GETSEL, 0, 0, both)) return {};
  // The start is in the low 16 bits and the end in the high ones: 0x00080003 is a selection from 3
  // to 8. Positions above 65,535 do not fit into this form.
  const auto packed = static_cast<DWORD>(both);
  return TextSelection{LOWORD(packed), HIWORD(packed)};
}

// Returns -1 for a null list or an unanswered message, so that a failure differs from an empty
// list; the loop in ListBoxItems then simply does not run.
int ListBoxCount(HWND list) {
  LRESULT count = 0;
  if (list == nullptr || !SendWithTimeout(list, LB_GETCOUNT, 0, 0, count)) return -1;
  return static_cast<int>(count);
}

std::string ListBoxItem(HWND list, int index) {
  LRESULT length = 0;
  if (!SendWithTimeout(list, LB_GETTEXTLEN, static_cast<WPARAM>(index), 0, length) ||
      length < 0) {
    return std::string();
  }
  // The list's own Unicode text, which the program made from its
  // Windows-1252 bytes.
  std::wstring wide(static_cast<std::size_t>(length) + 1, L'\0');
  LRESULT copied = 0;
  // LB_GETTEXT takes no buffer size and writes the whole item, which is why the length is asked
  // for first and one more character allotted for the terminator. An index out of range answers
  // with LB_ERR, which is negative.
  if (!SendWithTimeout(list, LB_GETTEXT, static_cast<WPARAM>(index),
                       reinterpret_cast<LPARAM>(wide.data()), copied) ||
      copied < 0) {
    return std::string();
  }
  wide.resize(static_cast<std::size_t>(copied));
  return Utf16ToWindows1252(wide);
}

std::vector<std::string> ListBoxItems(HWND list) {
  std::vector<std::string> items;
  const int count = ListBoxCount(list);
  for (int i = 0; i < count; ++i) items.push_back(ListBoxItem(list, i));
  return items;
}

// --- Dialogs and message boxes ---------------------------------------------------

HWND FindOwnedDialog(HWND owner) {
  OwnedDialogSearch search{owner, nullptr};
  // Looks only at windows of the owner's own thread; a dialog that another thread opens is not
  // found.
  EnumThreadWindows(ThreadOf(owner), FindOwnedDialogProc, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

HWND WaitForOwnedDialog(HWND owner, Milliseconds timeout) {
  HWND dialog = nullptr;
  WaitFor([&] { return (dialog = FindOwnedDialog(owner)) != nullptr; }, timeout);
  return dialog;
}

bool WaitForWindowGone(HWND window, Milliseconds timeout) {
  return WaitFor([&] { return !IsWindow(window); }, timeout);
}

const char* ToString(BoxIcon icon) {
  switch (icon) {
    case BoxIcon::None:
      return "no icon";
    case BoxIcon::Exclamation:
      return "exclamation";
    case BoxIcon::Stop:
      return "stop";
    case BoxIcon::Question:
      return "question";
    case BoxIcon::Information:
      return "information";
    case BoxIcon::Unknown:
      return "an unknown icon";
  }
  return "?";
}

// Recognises the icon by its looks: it captures the icon control from the screen, then draws each
// stock icon at the same size on the same background until one agrees in every pixel. The box must
// therefore be uncovered on the screen.
BoxIcon MessageBoxIcon(HWND box) {
  HWND control = IconControlOf(box);
  if (control == nullptr) return BoxIcon::None;
  RECT rect{};
  if (!GetClientRect(control, &rect)) return BoxIcon::Unknown;
  MapWindowPoints(control, nullptr, reinterpret_cast<POINT*>(&rect), 2);
  // The box may still be drawing itself: compare once two captures agree.
  Capture shown;
  Capture again;
  if (!CaptureScreenRect(rect, shown)) return BoxIcon::Unknown;
  // Each round compares a new capture with the one before and keeps the newer. The result is not
  // checked: after two seconds the latest capture is used even if it was still changing.
  WaitFor(
      [&] {
        Sleep(20);
        if (!CaptureScreenRect(rect, again)) return false;
        const bool same = again.rgb == shown.rgb;
        shown = std::move(again);
        return same;
      },
      Milliseconds{2000});
  if (shown.rgb.size() < 3) return BoxIcon::Unknown;
  // The top-left corner of every stock icon is transparent: the control's
  // background shows there.
  const COLORREF background = RGB(shown.rgb[0], shown.rgb[1], shown.rgb[2]);
  // An icon control that shows nothing but its background holds no icon.
  bool blank = true;
  for (std::size_t i = 3; blank && i < shown.rgb.size(); i += 3) {
    blank = shown.rgb[i] == shown.rgb[0] && shown.rgb[i + 1] == shown.rgb[1] &&
            shown.rgb[i + 2] == shown.rgb[2];
  }
  if (blank) return BoxIcon::None;
  const struct {
    LPCSTR id;
    BoxIcon icon;
  } stock[] = {{IDI_EXCLAMATION, BoxIcon::Exclamation},
               {IDI_HAND, BoxIcon::Stop},
               {IDI_QUESTION, BoxIcon::Question},
               {IDI_ASTERISK, BoxIcon::Information}};
  for (const auto& candidate : stock) {
    Capture drawn;
    // An icon loaded with a null instance is shared by the system and must not be destroyed here.
    HICON icon = LoadIconA(nullptr, candidate.id);
    if (icon != nullptr &&
        RenderIcon(icon, shown.width, shown.height, background, drawn) &&
        DifferingPixels(drawn, shown) == 0) {
      return candidate.icon;
    }
  }
  return BoxIcon::Unknown;
}

MessageBoxView ReadMessageBox(HWND box) {
  MessageBoxView view;
  view.icon = MessageBoxIcon(box);
  view.caption = WindowText(box);
  // The UTF-16 text is kept beside its Windows-1252 form, in which characters missing from that
  // code page have already turned into '?'.
  view.wideText = WindowTextW(GetDlgItem(box, 0xFFFF));
  view.text = Utf16ToWindows1252(view.wideText);
  for (HWND child = GetWindow(box, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
    if (IsWindowVisible(child) && ClassName(child) == "Button") {
      view.buttons.push_back(GetDlgCtrlID(child));
    }
  }
  return view;
}

// Posts the notification that the button would send to its dialog. It returns before the dialog
// reacts; WaitForWindowGone tells when it has closed.
bool PressDialogButton(HWND dialog, int buttonId) {
  HWND button = GetDlgItem(dialog, buttonId);
  return button != nullptr &&
         PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(buttonId, BN_CLICKED),
                      reinterpret_cast<LPARAM>(button));
}

// --- Memory of the program --------------------------------------------------------

RemoteBuffer::RemoteBuffer(HWND window, std::size_t size) : m_size(size) {
  DWORD processId = 0;
  GetWindowThreadProcessId(window, &processId);
  // The system carries the texts of standard messages such as WM_GETTEXT between processes, but
  // not the structures of common controls. Their pointers must be valid in the program itself,
  // hence memory allocated there, which takes these three access rights.
  m_process = OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE,
                          processId);
  if (m_process == nullptr) return;
  m_address = VirtualAllocEx(m_process, nullptr, size, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
}

RemoteBuffer::~RemoteBuffer() {
  // The memory is freed through the process handle, so this comes before closing it. MEM_RELEASE
  // frees the whole block and requires a size of 0.
  if (m_address != nullptr) VirtualFreeEx(m_process, m_address, 0, MEM_RELEASE);
  if (m_process != nullptr) CloseHandle(m_process);
}

bool RemoteBuffer::Write(const void* data, std::size_t size, std::size_t offset) {
  SIZE_T written = 0;
  return m_address != nullptr && offset + size <= m_size &&
         WriteProcessMemory(m_process, static_cast<char*>(m_address) + offset, data, size,
                            &written) &&
         written == size;
}

bool RemoteBuffer::Read(void* data, std::size_t size, std::size_t offset) const {
  SIZE_T read = 0;
  return m_address != nullptr && offset + size <= m_size &&
         ReadProcessMemory(m_process, static_cast<char*>(m_address) + offset, data, size, &read) &&
         read == size;
}

// --- The system's open-file dialog ----------------------------------------------------

HWND FileListView(HWND fileDialog) {
  HWND shellView = GetDlgItem(fileDialog, lst2);
  // The check for null is needed: with a null parent FindWindowExA would search the desktop's
  // windows and could return a list view of something else.
  return shellView != nullptr ? FindWindowExA(shellView, nullptr, "SysListView32", nullptr)
                              : nullptr;
}

namespace {

// In UTF-16 characters, terminator included; longer item texts are cut.
constexpr std::size_t kTextRoom = 1024;

// In UTF-8, as the names of files and folders are everywhere in the tests.
std::string ListViewItemText(HWND list, int index) {
  // One block holds the LVITEMW and, right behind it, the room for the text. The structure crosses
  // as raw bytes, so this program and the other must lay it out alike.
  RemoteBuffer remote(list, sizeof(LVITEMW) + kTextRoom * sizeof(wchar_t));
  if (!remote.Ok()) return std::string();
  LVITEMW item{};
  item.iSubItem = 0;
  // An address in the other process: it may be passed on but never read through here. The text
  // comes back with Read, from the offset `sizeof item`.
  item.pszText = reinterpret_cast<LPWSTR>(remote.At(sizeof item));
  item.cchTextMax = static_cast<int>(kTextRoom);
  LRESULT length = 0;
  wchar_t text[kTextRoom] = {};
  if (!remote.Write(&item, sizeof item) ||
      !SendWithTimeout(list, LVM_GETITEMTEXTW, static_cast<WPARAM>(index), remote.At(), length) ||
      !remote.Read(text, sizeof text, sizeof item)) {
    return std::string();
  }
  // The answer is the text's length without terminator. Clamping it to 0..1023 keeps the string
  // inside `text` whatever the control answers.
  return Utf16ToUtf8(
      std::wstring(text, static_cast<std::size_t>(std::clamp<LRESULT>(length, 0, kTextRoom - 1))));
}

// The centre of item `index`'s label, in the list view's client coordinates.
bool ListViewItemCentre(HWND list, int index, LPARAM& at) {
  RemoteBuffer remote(list, sizeof(RECT));
  RECT rect{};
  // On the way in, `left` says which part of the item is asked for; the answer overwrites all four
  // fields with the rectangle.
  rect.left = LVIR_LABEL;
  LRESULT done = 0;
  if (!remote.Write(&rect, sizeof rect) ||
      !SendWithTimeout(list, LVM_GETITEMRECT, static_cast<WPARAM>(index), remote.At(), done) ||
      !done || !remote.Read(&rect, sizeof rect)) {
    return false;
  }
  // A label from (20, 40) to (80, 56) gives (50, 48), packed the way mouse messages carry their
  // position.
  at = MAKELPARAM((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
  return true;
}

}  // namespace

std::vector<std::string> ListViewItems(HWND list) {
  std::vector<std::string> items;
  LRESULT count = 0;
  if (list == nullptr || !SendWithTimeout(list, LVM_GETITEMCOUNT, 0, 0, count)) return items;
  // An item that cannot be read still adds an empty string, so positions in the result match the
  // list's indexes. FindListViewItem depends on that.
  for (int i = 0; i < static_cast<int>(count); ++i) items.push_back(ListViewItemText(list, i));
  return items;
}

int FindListViewItem(HWND list, const std::string& text) {
  const std::vector<std::string> items = ListViewItems(list);
  const auto found = std::find(items.begin(), items.end(), text);
  return found == items.end() ? -1 : static_cast<int>(found - items.begin());
}

bool ClickListViewItem(HWND list, int index) {
  LPARAM at = 0;
  // Press and release are both posted because a list view, on a press, waits in a loop of its own
  // to see whether a drag begins. A sent press would not return until the release came.
  return ListViewItemCentre(list, index, at) &&
         PostMessageA(list, WM_LBUTTONDOWN, MK_LBUTTON, at) &&
         PostMessageA(list, WM_LBUTTONUP, 0, at);
}

bool DoubleClickListViewItem(HWND list, int index) {
  LPARAM at = 0;
  // What the system sends for a double click: down, up, double click, up.
  return ListViewItemCentre(list, index, at) &&
         PostMessageA(list, WM_LBUTTONDOWN, MK_LBUTTON, at) &&
         PostMessageA(list, WM_LBUTTONUP, 0, at) &&
         PostMessageA(list, WM_LBUTTONDBLCLK, MK_LBUTTON, at) &&
         PostMessageA(list, WM_LBUTTONUP, 0, at);
}

std::vector<int> SelectedListViewItems(HWND list) {
  std::vector<int> selected;
  // The search starts behind `index`, so -1 begins at the first item and each answer is the next
  // start. With items 1 and 4 selected it runs -1, 1, 4 and ends on -1.
  LRESULT index = -1;
  while (SendWithTimeout(list, LVM_GETNEXTITEM, static_cast<WPARAM>(index), LVNI_SELECTED, index) &&
         index >= 0) {
    selected.push_back(static_cast<int>(index));
  }
  return selected;
}

std::string FileDialogFolder(HWND fileDialog) {
  // A Unicode dialog (the program's) answers CDM_GETFOLDERPATH in UTF-16,
  // the size counted in characters.
  RemoteBuffer remote(fileDialog, kTextRoom * sizeof(wchar_t));
  LRESULT length = 0;
  wchar_t text[kTextRoom] = {};
  if (!remote.Ok() ||
      !SendWithTimeout(fileDialog, CDM_GETFOLDERPATH, kTextRoom, remote.At(), length) ||
      length <= 0 || !remote.Read(text, sizeof text)) {
    return std::string();
  }
  // A zero at the very end makes sure that the conversion below, which reads up to the first zero,
  // stays inside the array.
  text[kTextRoom - 1] = L'\0';
  return Utf16ToUtf8(text);
}

std::vector<std::string> ComboBoxItems(HWND combo) {
  std::vector<std::string> items;
  LRESULT count = 0;
  if (combo == nullptr || !SendWithTimeout(combo, CB_GETCOUNT, 0, 0, count)) return items;
  for (int i = 0; i < static_cast<int>(count); ++i) {
    LRESULT length = 0;
    if (!SendWithTimeout(combo, CB_GETLBTEXTLEN, static_cast<WPARAM>(i), 0, length) || length < 0) {
      // An empty entry stands in for an item that cannot be read, so that those after it keep
      // their indexes.
      items.emplace_back();
      continue;
    }
    // As for a list box, the text is read as Unicode.
    std::wstring wide(static_cast<std::size_t>(length) + 1, L'\0');
    LRESULT copied = 0;
    if (!SendWithTimeout(combo, CB_GETLBTEXT, static_cast<WPARAM>(i),
                         reinterpret_cast<LPARAM>(wide.data()), copied) ||
        copied < 0) {
      items.emplace_back();
      continue;
    }
    wide.resize(static_cast<std::size_t>(copied));
    items.push_back(Utf16ToWindows1252(wide));
  }
  return items;
}

// --- The screen's DPI ---------------------------------------------------------------

int ScreenDpi() {
  HDC screen = GetDC(nullptr);
  // 96 is the DPI of Windows at 100 % scaling, so without an answer sizes stay as they are.
  if (screen == nullptr) return 96;
  const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
  ReleaseDC(nullptr, screen);
  return dpi > 0 ? dpi : 96;
}

// MulDiv rounds to the nearest pixel: 15 pixels at 120 DPI are 18.75, so 19.
int AtScreenDpi(int pixels) { return MulDiv(pixels, ScreenDpi(), 96); }

int RequestedDpi() {
  char text[16] = {};
  const DWORD length = GetEnvironmentVariableA("VELORIN_WINE_DPI", text, sizeof text);
  // When the value does not fit, the call returns the size it needs, which is not below sizeof
  // text. Unset, empty, too long or not a number all give 0, meaning no particular DPI was asked
  // for.
  return length > 0 && length < sizeof text ? std::atoi(text) : 0;
}

// Searches for the icon at each offset from 0 to reach - 1, across and down, from the window's
// top-left corner. Only the icon's opaque pixels are compared, so whatever is behind the
// transparent ones does not matter.
bool ShowsIconNearTopLeft(HWND window, HICON icon, int size, int reach) {
  Capture onBlack;
  Capture onWhite;
  if (!RenderIcon(icon, size, size, RGB(0, 0, 0), onBlack) ||
      !RenderIcon(icon, size, size, RGB(255, 255, 255), onWhite)) {
    return false;
  }
  // The icon's own pixels: those its mask does not let the background through.
  std::vector<std::size_t> opaque;
  for (std::size_t i = 0; i < onBlack.rgb.size(); i += 3) {
    // A fully opaque pixel looks the same on black and on white; a transparent or half-transparent
    // one does not and is left out.
    if (std::equal(&onBlack.rgb[i], &onBlack.rgb[i] + 3, &onWhite.rgb[i])) opaque.push_back(i / 3);
  }
  RECT frame{};
  // Without any opaque pixel matchesAt would be true everywhere, so such an icon counts as not
  // shown.
  if (opaque.empty() || !GetWindowRect(window, &frame)) return false;
  Capture shown;
  // Large enough for every offset tried: with size 16 and reach 10 the capture is 26 pixels wide,
  // and the farthest pixel read is at 9 + 15 = 24.
  const RECT corner{frame.left, frame.top, frame.left + reach + size, frame.top + reach + size};
  if (!CaptureScreenRect(corner, shown)) return false;
  const auto matchesAt = [&](int x, int y) {
    for (const std::size_t pixel : opaque) {
      // `pixel` counts through the icon row by row: in a 16 pixel wide icon, 35 is column 3 of row
      // 2.
      const int px = x + static_cast<int>(pixel) % size;
      const int py = y + static_cast<int>(pixel) / size;
      const std::size_t at = (static_cast<std::size_t>(py) * static_cast<std::size_t>(shown.width) +
                              static_cast<std::size_t>(px)) * 3;
      if (!std::equal(&shown.rgb[at], &shown.rgb[at] + 3, &onBlack.rgb[pixel * 3])) return false;
    }
    return true;
  };
  for (int y = 0; y < reach; ++y) {
    for (int x = 0; x < reach; ++x) {
      if (matchesAt(x, y)) return true;
    }
  }
  return false;
}

// --- Screenshots ------------------------------------------------------------------

int RowsShowingOtherThan(HWND window, COLORREF background) {
  // Counts the pixel rows of the client area that hold at least one pixel of another colour. 0
  // means that nothing is drawn yet, -1 that the area could not be captured.
  RECT client{};
  if (!GetClientRect(window, &client)) return -1;
  MapWindowPoints(window, nullptr, reinterpret_cast<POINT*>(&client), 2);
  Capture capture;
  if (!CaptureScreenRect(client, capture)) return -1;
  int rows = 0;
  const std::size_t rowBytes = static_cast<std::size_t>(capture.width) * 3;
  for (std::size_t row = 0; row < static_cast<std::size_t>(capture.height); ++row) {
    for (std::size_t i = row * rowBytes; i < (row + 1) * rowBytes; i += 3) {
      if (RGB(capture.rgb[i], capture.rgb[i + 1], capture.rgb[i + 2]) != background) {
        ++rows;
        break;
      }
    }
  }
  return rows;
}

bool SaveScreenshot(HWND window, const std::string& pngPath, Milliseconds timeout) {
  // The program draws into its own buffer, which reaches the screen a little
  // later: take the picture once it has stopped changing.
  Sync(window);
  Capture previous;
  Capture current;
  if (!CaptureWindow(window, previous)) return false;
  WaitFor(
      [&] {
        Sleep(50);
        if (!CaptureWindow(window, current)) return false;
        // The size is compared as well because the window may be resized between two captures, and
        // different shapes can have equally many bytes.
        const bool same = current.width == previous.width && current.height == previous.height &&
                          current.rgb == previous.rgb;
        previous = std::move(current);
        return same;
      },
      timeout);
  // `previous` holds the latest successful capture, so when the window never comes to rest a
  // picture is saved all the same. An empty result from the encoder counts as failure and writes
  // no file.
  const std::string png = EncodePng(previous.width, previous.height, previous.rgb);
  return !png.empty() && WriteFileBytes(pngPath, png);
}

}  // namespace velorin::gui
