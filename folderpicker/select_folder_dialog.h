#pragma once

// CSelectFolderDialog: the folder picker of the destination browse command.
// It is the system's Explorer-style open-file dialog reworked into a folder
// chooser: the list shows folders only, the file-name box and the file-type
// controls are hidden, a folder edit box of its own (control 102, labelled
// "Répertoire courant:") follows the folder shown and can be typed into, OK
// sits beside Cancel, and the title reads "Sélectionner un répertoire".
// OK never reaches the system dialog: FolderDialogWndProc, installed on the
// outer window, runs the folder choice check; once a folder is accepted
// (created first, on request, when missing) the picker keeps it and closes
// the system dialog as a Cancel, the one way its documentation offers, and
// DoModal reports the folder kept.
// The folder box has the keyboard focus when the picker opens, its text
// selected, and takes it whenever it would go into a control the picker
// hides, so that what the user types goes there and Enter takes it. The
// picker's own offsets are pixels at 96 DPI, scaled to the dialog's DPI.
//
// Paths (the initial folder, the folder shown, typed and accepted) are in
// the ANSI code page, as the ANSI file functions of the check take them;
// the picker's own texts are Windows-1252 (wide_text.h).
//
// At most one picker may be open at a time: the outer window's saved
// procedure is one value for the whole process.

#include <windows.h>

#include <string>

#include "controls.h"
#include "cstring.h"
#include "file_dialog.h"

class CSelectFolderDialog : public CFileDialog {
 public:
  // A picker owned by `owner` (null: the application's main window) with
  // the open-file flags `flags` (the caller passes OFN_HIDEREADONLY |
  // OFN_OVERWRITEPROMPT). `initialFolder` (may be null) is the folder the
  // dialog opens in and the edit box's first text; it is copied. Creates no
  // window. (A path too large for memory ends the program, as for CString.)
  CSelectFolderDialog(const char* initialFolder, DWORD flags, CWnd* owner) noexcept;
  // Deletes the folder edit box object; its window went with the dialog.
  ~CSelectFolderDialog() override;

  // Runs the picker. IDOK when the check accepted a folder during this run,
  // whatever the system's dialog function answered after the picker closed
  // it; IDCANCEL otherwise (Cancel, closing, a dialog that failed:
  // GetDialogError tells a failure).
  INT_PTR DoModal() noexcept override;

  // The accepted folder, ending in exactly one backslash; empty unless
  // DoModal returned IDOK.
  CString GetSelectedFolder() const;

 protected:
  BOOL OnInitDialog() override;
  void OnInitDone() noexcept override;
  void OnFolderChange() noexcept override;

 private:
  friend LRESULT CALLBACK FolderDialogWndProc(HWND hWnd, UINT message, WPARAM wParam,
                                              LPARAM lParam) noexcept;

  // The outer window's procedure before OnInitDone replaced it; every
  // message that FolderDialogWndProc does not handle goes on to it. Kept
  // after the picker closes, overwritten by the next picker.
  static WNDPROC s_pfnOldWndProc;

  // True once a folder has been accepted in this run.
  bool HasAccepted() const noexcept { return m_strFolder.GetLength() > 0; }
  // Keeps `folder` (never empty) as the picker's choice and closes the
  // system dialog, the outer window `outer`, as its documentation asks.
  void AcceptFolder(HWND outer, const std::string& folder) noexcept;

  CString m_strFolder;       // written only by AcceptFolder, emptied by DoModal
  CEdit* m_pEdit = nullptr;  // the folder edit box, owned; null until OnInitDone
  CString m_strTitle;        // set by OnInitDialog, shown by OnInitDone
  std::wstring m_strInitialFolder;  // m_ofn.lpstrInitialDir, when one is given

  DECLARE_MESSAGE_MAP()
};

// The picker's replacement procedure for the outer window. WM_COMMAND with
// wParam exactly IDOK (a click of OK, or Enter) runs the folder choice check
// on the text of the edit box 102, or on the folder shown when that is
// empty; an accepted folder is kept by the picker, which closes the dialog
// (AcceptFolder). Once a folder is accepted, a further OK before the dialog
// has closed does nothing. That command is always consumed (result 0), so
// the system dialog's own OK processing never runs. Every other message,
// Cancel and ID 1 with a notification code included, goes unchanged to the
// saved procedure.
LRESULT CALLBACK FolderDialogWndProc(HWND hWnd, UINT message, WPARAM wParam,
                                     LPARAM lParam) noexcept;
