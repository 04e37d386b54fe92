#pragma once

// CFileDialog: the system's open-file (or save-file) dialog in its Explorer
// style, run modally, with the dialog's notifications as virtual functions.
//
// The Explorer-style dialog has two windows: the outer window, the system's
// dialog with all the standard controls, and a child dialog of the
// application's (here an empty one) whose dialog procedure is the hook. This
// object is attached to that child window while the dialog runs, so
// CWnd::FromHandle of the outer window's child with control ID 0 yields the
// object; m_hWnd is the child, and the outer window is GetParent().
//
// The dialog is the system's Unicode one (GetOpenFileNameW): the texts given
// as CString or const char* are Windows-1252 texts of the program, the paths
// it hands back are in the ANSI code page (wide_text.h).

#include <windows.h>
#include <commdlg.h>

#include <string>

#include "cstring.h"
#include "dialog.h"
#include "wide_text.h"

class CFileDialog : public CDialog {
 public:
  // An open dialog (`openFileDialog` TRUE) or a save dialog. `defaultExt`
  // (may be null) is appended to a typed name without extension;
  // `fileName` (may be null) is the initial text of the file-name box, cut
  // to MAX_PATH - 1 characters; `flags` are OFN_ flags, to which OFN_EXPLORER
  // and OFN_ENABLEHOOK are added; `filter` (may be null) is a list of
  // descriptions and patterns in the notation "description|pattern|...||";
  // `parent` owns the dialog (null: the application's main window). The
  // strings, Windows-1252 texts, are copied. Creates no window yet. (A text
  // too large for memory ends the program, as for CString.)
  CFileDialog(BOOL openFileDialog, const char* defaultExt = nullptr,
              const char* fileName = nullptr,
              DWORD flags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT,
              const char* filter = nullptr, CWnd* parent = nullptr) noexcept;

  // The parameter block handed to the system. It may be adjusted between
  // construction and DoModal; the hook, its data and the Explorer flags are
  // set again by DoModal.
  OPENFILENAMEW m_ofn;

  // Runs the dialog until the user confirms or cancels. IDOK when a choice
  // was confirmed; IDCANCEL on Cancel, on closing, and when the dialog
  // failed (could not run, or the chosen path did not fit the buffer):
  // nothing was chosen then, and GetDialogError tells a failure from Cancel.
  // The object is detached from the child window when it returns.
  INT_PTR DoModal() noexcept override;

  // After DoModal: 0 when the user chose or cancelled; the dialog's
  // CommDlgExtendedError code when it failed (FNERR_BUFFERTOOSMALL for a
  // path longer than MAX_PATH - 1 characters, a CDERR_ code when it could
  // not run).
  DWORD GetDialogError() const noexcept { return m_dwError; }

  // The full path that the user chose, in the ANSI code page; after anything
  // but IDOK, the initial file name.
  CString GetPathName() const;

  // Operations on the outer window's controls while the dialog runs (from
  // the notifications); they do nothing before OnInitDialog or after the
  // dialog has closed.
  //   HideControl: hides control `id` of the outer window.
  //   SetControlText: sets the text of control `id` of the outer window to
  //   `text`, a Windows-1252 text.
  //   GetFolderPath: the file-system path of the folder being shown, in the
  //   ANSI code page; empty when the folder has none (a virtual folder) or
  //   the dialog is not running.
  void HideControl(int id) noexcept;
  void SetControlText(int id, const char* text) noexcept;
  CString GetFolderPath() const;

 protected:
  // Notifications of the running dialog, in this order:
  //   OnInitDialog (inherited from CDialog): the child window has been
  //   created and this object attached to it; the outer window is not laid
  //   out yet.
  //   OnInitDone: the outer window is laid out, not yet shown.
  //   OnFolderChange: the folder being shown has changed, the first folder
  //   included.
  // The base versions do nothing.
  virtual void OnInitDone() noexcept;
  virtual void OnFolderChange() noexcept;

  // The outer window, or null when the dialog is not running.
  HWND GetOuterWindow() const noexcept;

  // What the system's dialog function answered: whether a choice was made,
  // and when not, CommDlgExtendedError (0 for Cancel).
  struct SystemDialogResult {
    BOOL chosen;
    DWORD error;
  };
  // Runs the system's dialog on m_ofn (GetOpenFileNameW or
  // GetSaveFileNameW) and returns once it has closed. The one place where
  // DoModal meets the system, so that a test can stand in for it.
  virtual SystemDialogResult RunSystemDialog() noexcept;

 private:
  static UINT_PTR CALLBACK HookProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);
  // The notifications of the outer window (WM_NOTIFY to the child).
  void OnDialogNotify(const OFNOTIFYW& notify) noexcept;

  BOOL m_bOpenFileDialog;
  DWORD m_dwError = 0;
  std::wstring m_strDefExt;
  // The filter in the system's form: NUL after each description and each
  // pattern, and one more at the end.
  std::wstring m_strFilter;
  wchar_t m_szFileName[MAX_PATH];
};
