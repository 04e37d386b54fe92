#pragma once

// CDialog: a dialog built from a dialog template of the program's resources,
// run modally; CDataExchange and DDX_Control bind its controls to members.

#include <windows.h>

#include "wnd.h"

// The context of one data exchange between a dialog and its members.
class CDataExchange {
 public:
  CDataExchange(CWnd* dialog, BOOL saveAndValidate) noexcept
      : m_bSaveAndValidate(saveAndValidate), m_pDlgWnd(dialog) {}

  BOOL m_bSaveAndValidate;  // TRUE: controls to members; FALSE: members to controls
  CWnd* m_pDlgWnd;          // the dialog whose controls are exchanged

  // Marks the exchange as failed; UpdateData then returns FALSE.
  void Fail() noexcept { m_failed = true; }
  bool Failed() const noexcept { return m_failed; }

 private:
  bool m_failed = false;
};

// Binds `control` to the dialog's child `id` the first time it runs (the
// control's messages then pass through the object); later exchanges leave
// the binding as it is. A missing child or a failed binding fails the
// exchange. Never throws.
void DDX_Control(CDataExchange* pDX, int id, CWnd& control) noexcept;

class CDialog : public CWnd {
 public:
  // The dialog of template `templateId`, owned by `parent` (none: a
  // top-level window of its own). Creates no window yet.
  explicit CDialog(UINT templateId, CWnd* parent = nullptr) noexcept;

  // Creates the dialog and runs it until EndDialog; returns the value given
  // to EndDialog, or -1 when the dialog could not be created (no template,
  // no display). The object is detached from the window when it returns.
  virtual INT_PTR DoModal() noexcept;

  // Called once the dialog window and its controls exist, before it is
  // shown. The base binds the members (UpdateData(FALSE)) and returns TRUE:
  // the platform then gives the focus to the first enabled tab stop. A
  // top-level dialog that OnInitDialog has not moved is then centred over
  // its owner, or over the screen when it has none.
  virtual BOOL OnInitDialog();

  // Runs DoDataExchange in the given direction; FALSE when it failed.
  BOOL UpdateData(BOOL saveAndValidate = TRUE);

  // Ends the modal run with `result` once the current message is handled.
  void EndDialog(int result) noexcept;

  // Moves the keyboard focus to `control` (a child of the dialog) as the
  // dialog manager does for Tab (WM_NEXTDLGCTL): an edit field gets its
  // text selected, a push button the default frame while it has the focus.
  // A null control changes nothing.
  void GotoDlgCtrl(CWnd* control) noexcept;

 protected:
  virtual void DoDataExchange(CDataExchange* pDX);
  // OK (ID 1, also the Enter key): UpdateData(TRUE), and when that succeeds
  // EndDialog(IDOK).
  virtual void OnOK();
  // Cancel (ID 2, also Escape and the close box): EndDialog(IDCANCEL).
  virtual void OnCancel();

  // Commands that the dialog's map chain does not take go on to the
  // application object's map (the Help command lives there).
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) noexcept override;
  // In a dialog the platform's default processing runs after the dialog
  // procedure has returned FALSE, so Default() only asks for that.
  LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) noexcept override;

  // One message of the dialog window through the map chain, answered as a
  // dialog procedure answers (TRUE with DWLP_MSGRESULT, the value itself for
  // the messages that take it so, FALSE to leave it to the platform). Also
  // for dialog procedures of derived classes (hook procedures) once they
  // have attached the object to the window. WM_INITDIALOG calls OnInitDialog.
  // Detaches the object at WM_NCDESTROY.
  INT_PTR HandleDialogMessage(UINT message, WPARAM wParam, LPARAM lParam) noexcept;

  UINT m_nIDTemplate;
  CWnd* m_pParentWnd;

 private:
  BOOL InitDialogAndPlace() noexcept;
  static INT_PTR CALLBACK DialogProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);

  bool m_leftToDefault = false;  // set by Default() during one dispatch

  DECLARE_MESSAGE_MAP()
};
