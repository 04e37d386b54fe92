#pragma once

// CWinApp: the one application object of the program, its start-up through
// AfxWinMain, and the message box that every part of the program uses.

#include <windows.h>

#include <string>

#include "cstring.h"
#include "message_map.h"

class CWnd;

// The platform's standard Help command.
constexpr UINT ID_HELP = 57670;

class CWinApp : public CCmdTarget {
 public:
  // Registers the object as the application (one per process). Its title
  // is the executable's file name without its extension; it becomes known
  // when AfxWinMain starts.
  CWinApp() noexcept;
  ~CWinApp() override;

  // The application's main window; its object belongs to whoever created it.
  CWnd* m_pMainWnd = nullptr;
  HINSTANCE m_hInstance = nullptr;
  // The title in Windows-1252 (a character that code page lacks is '?').
  // Null until AfxWinMain runs, and when the executable's name cannot be
  // found.
  const char* m_pszAppName = nullptr;
  // The title as the system gave it: the caption of every message box.
  // Empty when m_pszAppName is null.
  const std::wstring& Title() const noexcept { return m_strTitle; }

  // The application's work. TRUE runs the message loop (Run); FALSE skips
  // it and ends the program after ExitInstance.
  virtual BOOL InitInstance();
  // Returns the process's exit code.
  virtual int ExitInstance();
  // The message loop until WM_QUIT; then ExitInstance.
  virtual int Run();

  // The platform's three-dimensional look for dialog controls: every
  // control has it already, so this does nothing and reports success.
  BOOL Enable3dControls() noexcept { return TRUE; }

  // Icon `id` of the program's resources; null when it is missing.
  HICON LoadIcon(UINT id) const noexcept;

  // The Help command. The program ships no help file, so there is nothing
  // to open: it does nothing.
  void OnHelp() noexcept {}

 private:
  friend int AfxWinMain(HINSTANCE, HINSTANCE, LPSTR, int) noexcept;
  // Takes the instance and, when no name was given, the executable's name.
  void InitFromModule(HINSTANCE instance) noexcept;

  CString m_strAppName;
  std::wstring m_strTitle;

  DECLARE_MESSAGE_MAP()
};

// The application object, or null before it is constructed.
CWinApp* AfxGetApp() noexcept;
// The module that holds the program's resources.
HINSTANCE AfxGetInstanceHandle() noexcept;

// Starts the application: InitInstance, then Run or ExitInstance. Returns
// the exit code; -1 when no application object exists.
int AfxWinMain(HINSTANCE instance, HINSTANCE previous, LPSTR commandLine, int show) noexcept;

// A modal message box with `text` and the buttons and icon of `type`;
// without an icon in `type` the warning icon is added. Its owner is the
// active window of the thread, else the main window; its caption the
// application's title. `text` is a Windows-1252 text of the program, or
// UTF-16 as it is to be shown (ToUtf16WithAnsiPieces for a text that names
// paths). `helpContext` is accepted for the callers' sake; the program has
// no help file. Returns the button pressed (IDOK, IDYES, ...), 0 when the
// box could not be shown. (A text too large for memory ends the program, as
// for CString.)
int AfxMessageBox(const char* text, UINT type = MB_OK, UINT helpContext = 0) noexcept;
int AfxMessageBox(const wchar_t* text, UINT type = MB_OK, UINT helpContext = 0) noexcept;

// As AfxMessageBox, owned by `owner` whatever window is active: the box
// stays above it and keeps it disabled until the box is closed (a modal
// window of the program's own, such as the folder picker, over which the
// box must stay). A null owner gives AfxMessageBox's choice.
int AfxMessageBoxOwnedBy(HWND owner, const char* text, UINT type = MB_OK,
                         UINT helpContext = 0) noexcept;
int AfxMessageBoxOwnedBy(HWND owner, const wchar_t* text, UINT type = MB_OK,
                         UINT helpContext = 0) noexcept;
