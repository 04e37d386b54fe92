#include "file_dialog.h"

#include <algorithm>
#include <string>

#include "win_app.h"

CFileDialog::CFileDialog(BOOL openFileDialog, const char* defaultExt, const char* fileName,
                         DWORD flags, const char* filter, CWnd* parent) noexcept
    : CDialog(0, parent), m_ofn{}, m_bOpenFileDialog(openFileDialog), m_szFileName{} {
  m_ofn.lStructSize = sizeof m_ofn;
  m_ofn.Flags = flags | OFN_EXPLORER | OFN_ENABLEHOOK;
  if (defaultExt != nullptr) {
    m_strDefExt = ToUtf16(defaultExt, CodePage::kWindows1252);
    m_ofn.lpstrDefExt = m_strDefExt.c_str();
  }
  if (fileName != nullptr) {
    const std::wstring name = ToUtf16(fileName, CodePage::kWindows1252);
    const std::size_t kept = std::min(name.size(), std::size(m_szFileName) - 1);
    std::copy_n(name.begin(), kept, m_szFileName);
  }
  m_ofn.lpstrFile = m_szFileName;
  m_ofn.nMaxFile = static_cast<DWORD>(std::size(m_szFileName));
  if (filter != nullptr) {
    // The object never moves (windows are not copied), so the pointer into
    // the string stays valid; its own terminating NUL ends the list when the
    // notation's final "||" is missing.
    m_strFilter = ToUtf16(filter, CodePage::kWindows1252);
    std::replace(m_strFilter.begin(), m_strFilter.end(), L'|', L'\0');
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
  // The W functions make the dialog a Unicode window whose texts and paths
  // are UTF-16.
  const BOOL chosen = m_bOpenFileDialog ? ::GetOpenFileNameW(&m_ofn) : ::GetSaveFileNameW(&m_ofn);
  // FALSE is both Cancel and a failure of the dialog; only the extended
  // error, read at once, tells them apart (0 for Cancel).
  return SystemDialogResult{chosen, chosen ? 0 : ::CommDlgExtendedError()};
}

UINT_PTR CALLBACK CFileDialog::HookProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    const auto* ofn = reinterpret_cast<const OPENFILENAMEW*>(lParam);
    auto* dialog = reinterpret_cast<CFileDialog*>(ofn->lCustData);
    if (!dialog->Attach(hWnd)) {
      // Without the object no notification would be handled and the dialog
      // would run unaltered: cancel it at once instead.
      ::PostMessageW(::GetParent(hWnd), WM_COMMAND, IDCANCEL, 0);
      return FALSE;
    }
    return static_cast<UINT_PTR>(dialog->HandleDialogMessage(message, wParam, lParam));
  }
  // Only CFileDialog objects attach to a hook child, and messages before
  // WM_INITDIALOG (WM_SETFONT) find none yet.
  auto* dialog = static_cast<CFileDialog*>(FromHandlePermanent(hWnd));
  if (dialog == nullptr) return FALSE;
  if (message == WM_NOTIFY) {
    dialog->OnDialogNotify(*reinterpret_cast<const OFNOTIFYW*>(lParam));
  }
  return static_cast<UINT_PTR>(dialog->HandleDialogMessage(message, wParam, lParam));
}

void CFileDialog::OnDialogNotify(const OFNOTIFYW& notify) noexcept {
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

CString CFileDialog::GetPathName() const { return FromUtf16(m_ofn.lpstrFile, CodePage::kAnsi); }

void CFileDialog::HideControl(int id) noexcept {
  HWND outer = GetOuterWindow();
  // The message has no result to look at.
  if (outer != nullptr) ::SendMessageW(outer, CDM_HIDECONTROL, static_cast<WPARAM>(id), 0);
}

void CFileDialog::SetControlText(int id, const char* text) noexcept {
  HWND outer = GetOuterWindow();
  if (outer == nullptr) return;
  // A Unicode dialog takes the text of CDM_SETCONTROLTEXT in UTF-16. The
  // message has no result to look at.
  const std::wstring wide = ToUtf16(text != nullptr ? text : "", CodePage::kWindows1252);
  ::SendMessageW(outer, CDM_SETCONTROLTEXT, static_cast<WPARAM>(id),
                 reinterpret_cast<LPARAM>(wide.c_str()));
}

CString CFileDialog::GetFolderPath() const {
  HWND outer = GetOuterWindow();
  if (outer == nullptr) return CString();
  // The answer is the size the path needs with its NUL, in characters for a
  // Unicode dialog; negative when the folder has no file-system path. Asked
  // first so that no length is cut.
  const LRESULT needed = ::SendMessageW(outer, CDM_GETFOLDERPATH, 0, 0);
  if (needed <= 1) return CString();
  std::wstring path(static_cast<std::size_t>(needed), L'\0');
  const LRESULT copied = ::SendMessageW(outer, CDM_GETFOLDERPATH, static_cast<WPARAM>(path.size()),
                                        reinterpret_cast<LPARAM>(path.data()));
  if (copied <= 0 || static_cast<std::size_t>(copied) > path.size()) return CString();
  const std::size_t end = path.find(L'\0');
  if (end != std::wstring::npos) path.resize(end);
  // Wine answers for a virtual folder (My Computer) with its shell parsing
  // name, "::{CLSID}", where Windows reports that there is no path; such a
  // name is no file-system path and must not reach a folder check.
  if (path.compare(0, 2, L"::") == 0) return CString();
  return FromUtf16(path, CodePage::kAnsi);
}
