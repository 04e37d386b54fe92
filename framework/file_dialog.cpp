#include "file_dialog.h"

#include <cstring>

#include "win_app.h"

CFileDialog::CFileDialog(BOOL openFileDialog, const char* defaultExt, const char* fileName,
                         DWORD flags, const char* filter, CWnd* parent) noexcept
    : CDialog(0, parent), m_ofn{}, m_bOpenFileDialog(openFileDialog), m_szFileName{} {
  m_ofn.lStructSize = sizeof m_ofn;
  m_ofn.Flags = flags | OFN_EXPLORER | OFN_ENABLEHOOK;
  if (defaultExt != nullptr) {
    m_strDefExt = defaultExt;
    m_ofn.lpstrDefExt = m_strDefExt.c_str();
  }
  if (fileName != nullptr) {
    std::strncpy(m_szFileName, fileName, sizeof m_szFileName - 1);
  }
  m_ofn.lpstrFile = m_szFileName;
  m_ofn.nMaxFile = sizeof m_szFileName;
  if (filter != nullptr) {
    // The object never moves (windows are not copied), so the pointer into
    // the string stays valid; its own terminating NUL ends the list when the
    // notation's final "||" is missing.
    m_strFilter = filter;
    for (char& c : m_strFilter) {
      if (c == '|') c = '\0';
    }
    m_ofn.lpstrFilter = m_strFilter.c_str();
  }
}

INT_PTR CFileDialog::DoModal() noexcept {
  CWnd* owner = m_pParentWnd;
  if (owner == nullptr && AfxGetApp() != nullptr) owner = AfxGetApp()->m_pMainWnd;
  m_ofn.hwndOwner = owner != nullptr ? owner->m_hWnd : nullptr;
  m_ofn.Flags |= OFN_EXPLORER | OFN_ENABLEHOOK;
  m_ofn.lpfnHook = &CFileDialog::HookProc;
  m_ofn.lCustData = reinterpret_cast<LPARAM>(this);

  const SystemDialogResult result = RunSystemDialog();
  m_dwError = result.chosen ? 0 : result.error;
  // The child window is gone by now and HandleDialogMessage has detached at
  // WM_NCDESTROY; this only covers a dialog that ended some other way.
  if (m_hWnd != nullptr) Detach();
  return result.chosen ? IDOK : IDCANCEL;
}

CFileDialog::SystemDialogResult CFileDialog::RunSystemDialog() noexcept {
  const BOOL chosen = m_bOpenFileDialog ? ::GetOpenFileNameA(&m_ofn) : ::GetSaveFileNameA(&m_ofn);
  // FALSE is both Cancel and a failure of the dialog; only the extended
  // error, read at once, tells them apart (0 for Cancel).
  return SystemDialogResult{chosen, chosen ? 0 : ::CommDlgExtendedError()};
}

UINT_PTR CALLBACK CFileDialog::HookProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    const auto* ofn = reinterpret_cast<const OPENFILENAMEA*>(lParam);
    auto* dialog = reinterpret_cast<CFileDialog*>(ofn->lCustData);
    if (!dialog->Attach(hWnd)) {
      // Without the object no notification would be handled and the dialog
      // would run unaltered: cancel it at once instead.
      ::PostMessageA(::GetParent(hWnd), WM_COMMAND, IDCANCEL, 0);
      return FALSE;
    }
    return static_cast<UINT_PTR>(dialog->HandleDialogMessage(message, wParam, lParam));
  }
  // Only CFileDialog objects attach to a hook child, and messages before
  // WM_INITDIALOG (WM_SETFONT) find none yet.
  auto* dialog = static_cast<CFileDialog*>(FromHandlePermanent(hWnd));
  if (dialog == nullptr) return FALSE;
  if (message == WM_NOTIFY) {
    dialog->OnDialogNotify(*reinterpret_cast<const OFNOTIFYA*>(lParam));
  }
  return static_cast<UINT_PTR>(dialog->HandleDialogMessage(message, wParam, lParam));
}

void CFileDialog::OnDialogNotify(const OFNOTIFYA& notify) noexcept {
  switch (notify.hdr.code) {
    case CDN_INITDONE:
      OnInitDone();
      break;
    case CDN_FOLDERCHANGE:
      OnFolderChange();
      break;
    default:
      break;
  }
}

void CFileDialog::OnInitDone() noexcept {}

void CFileDialog::OnFolderChange() noexcept {}

HWND CFileDialog::GetOuterWindow() const noexcept {
  return m_hWnd != nullptr ? ::GetParent(m_hWnd) : nullptr;
}

CString CFileDialog::GetPathName() const { return CString(m_ofn.lpstrFile); }

void CFileDialog::HideControl(int id) noexcept {
  HWND outer = GetOuterWindow();
  // The message has no result to look at.
  if (outer != nullptr) ::SendMessageA(outer, CDM_HIDECONTROL, static_cast<WPARAM>(id), 0);
}

void CFileDialog::SetControlText(int id, const char* text) noexcept {
  HWND outer = GetOuterWindow();
  // The message has no result to look at.
  if (outer != nullptr) {
    ::SendMessageA(outer, CDM_SETCONTROLTEXT, static_cast<WPARAM>(id),
                   reinterpret_cast<LPARAM>(text));
  }
}

CString CFileDialog::GetFolderPath() const {
  CString path;
  HWND outer = GetOuterWindow();
  if (outer == nullptr) return path;
  // The answer is the size the path needs with its NUL; negative when the
  // folder has no file-system path. Asked first so that no length is cut.
  const LRESULT needed = ::SendMessageA(outer, CDM_GETFOLDERPATH, 0, 0);
  if (needed <= 1) return path;
  const int capacity = static_cast<int>(needed);
  char* buffer = path.GetBuffer(capacity);
  const LRESULT copied = ::SendMessageA(outer, CDM_GETFOLDERPATH, static_cast<WPARAM>(capacity + 1),
                                        reinterpret_cast<LPARAM>(buffer));
  path.ReleaseBuffer(copied > 0 && copied <= capacity + 1 ? -1 : 0);
  // Wine answers for a virtual folder (My Computer) with its shell parsing
  // name, "::{CLSID}", where Windows reports that there is no path; such a
  // name is no file-system path and must not reach a folder check.
  if (path.View().substr(0, 2) == "::") path = "";
  return path;
}
