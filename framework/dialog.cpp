#include "dialog.h"

#include "win_app.h"

namespace {

// The messages whose result a dialog procedure returns itself instead of
// storing it in DWLP_MSGRESULT.
bool DialogReturnsResultDirectly(UINT message) noexcept {
  switch (message) {
    case WM_CHARTOITEM:
    case WM_COMPAREITEM:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC:
    case WM_INITDIALOG:
    case WM_QUERYDRAGICON:
    case WM_VKEYTOITEM:
      return true;
    default:
      return false;
  }
}

}  // namespace

void DDX_Control(CDataExchange* pDX, int id, CWnd& control) noexcept {
  if (control.m_hWnd != nullptr) return;
  HWND child = ::GetDlgItem(pDX->m_pDlgWnd->m_hWnd, id);
  if (child == nullptr || !control.SubclassWindow(child)) pDX->Fail();
}

BEGIN_MESSAGE_MAP(CDialog, CWnd)
  ON_COMMAND(IDOK, OnOK)
  ON_COMMAND(IDCANCEL, OnCancel)
END_MESSAGE_MAP()

CDialog::CDialog(UINT templateId, CWnd* parent) noexcept
    : m_nIDTemplate(templateId), m_pParentWnd(parent) {}

INT_PTR CDialog::DoModal() noexcept {
  HWND owner = m_pParentWnd != nullptr ? m_pParentWnd->m_hWnd : nullptr;
  // The W function makes the dialog and the controls of its template
  // Unicode windows.
  return ::DialogBoxParamW(AfxGetInstanceHandle(), MAKEINTRESOURCEW(m_nIDTemplate), owner,
                           &CDialog::DialogProc, reinterpret_cast<LPARAM>(this));
}

INT_PTR CALLBACK CDialog::DialogProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    CDialog* dialog = reinterpret_cast<CDialog*>(lParam);
    // Without the attachment no message could reach the object: end the
    // run at once, which DoModal reports as -1.
    if (!dialog->Attach(hWnd)) {
      ::EndDialog(hWnd, -1);
      return FALSE;
    }
    return dialog->HandleDialogMessage(message, wParam, lParam);
  }
  // Messages before WM_INITDIALOG (WM_SETFONT) find no object yet.
  CWnd* wnd = FromHandlePermanent(hWnd);
  if (wnd == nullptr) return FALSE;
  return static_cast<CDialog*>(wnd)->HandleDialogMessage(message, wParam, lParam);
}

INT_PTR CDialog::HandleDialogMessage(UINT message, WPARAM wParam, LPARAM lParam) noexcept {
  HWND hWnd = m_hWnd;
  CurrentMessageScope scope(*this, message, wParam, lParam);
  if (message == WM_INITDIALOG) return InitDialogAndPlace();

  const bool outerLeftToDefault = m_leftToDefault;
  m_leftToDefault = false;
  LRESULT result = 0;
  const bool handled = OnWndMsg(message, wParam, lParam, &result) && !m_leftToDefault;
  m_leftToDefault = outerLeftToDefault;

  if (message == WM_NCDESTROY) Detach();
  if (!handled) return FALSE;
  if (DialogReturnsResultDirectly(message)) return static_cast<INT_PTR>(result);
  // Fails only for a window that is gone, whose result nobody reads.
  ::SetWindowLongPtrW(hWnd, DWLP_MSGRESULT, result);
  return TRUE;
}

BOOL CDialog::InitDialogAndPlace() noexcept {
  RECT before{};
  const bool known = ::GetWindowRect(m_hWnd, &before) != FALSE;
  const BOOL result = OnInitDialog();
  // A top-level dialog opens centred over its owner (or the screen) unless
  // its initialisation has placed it itself.
  RECT after{};
  const bool child = (::GetWindowLongPtrW(m_hWnd, GWL_STYLE) & WS_CHILD) != 0;
  if (known && !child && ::GetWindowRect(m_hWnd, &after) && ::EqualRect(&before, &after)) {
    CenterWindow();
  }
  return result;
}

LRESULT CDialog::DefWindowProc(UINT, WPARAM, LPARAM) noexcept {
  m_leftToDefault = true;
  return 0;
}

BOOL CDialog::OnCommand(WPARAM wParam, LPARAM lParam) noexcept {
  if (CWnd::OnCommand(wParam, lParam)) return TRUE;
  CWinApp* app = AfxGetApp();
  return app != nullptr && app->OnCmdMsg(LOWORD(wParam), HIWORD(wParam));
}

BOOL CDialog::OnInitDialog() {
  // A binding that failed leaves its member without a window; the dialog
  // still opens, as the platform's does.
  UpdateData(FALSE);
  return TRUE;
}

BOOL CDialog::UpdateData(BOOL saveAndValidate) {
  CDataExchange exchange(this, saveAndValidate);
  DoDataExchange(&exchange);
  return exchange.Failed() ? FALSE : TRUE;
}

void CDialog::DoDataExchange(CDataExchange*) {}

void CDialog::EndDialog(int result) noexcept {
  // Fails only when the window is not a dialog; nothing to end then.
  ::EndDialog(m_hWnd, result);
}

void CDialog::GotoDlgCtrl(CWnd* control) noexcept {
  if (control == nullptr) return;
  // WM_NEXTDLGCTL has no result to look at.
  SendMessage(WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(control->m_hWnd), TRUE);
}

void CDialog::OnOK() {
  if (!UpdateData(TRUE)) return;
  EndDialog(IDOK);
}

void CDialog::OnCancel() { EndDialog(IDCANCEL); }
