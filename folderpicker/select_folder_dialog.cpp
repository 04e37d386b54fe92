#include "select_folder_dialog.h"

#include <dlgs.h>

#include <cstdlib>
#include <new>
#include <optional>
#include <string>

#include "folder_choice.h"
#include "wide_text.h"
#include "win_app.h"
#include "windows_folder_operations.h"
#include "wnd.h"

namespace {

constexpr int kFolderEditId = 102;
constexpr DWORD kFolderEditStyle = WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_AUTOHSCROLL;
static_assert(kFolderEditStyle == 0x50010080, "the folder edit box's style");

// No ordinary file name holds two dots in a row, so as the initial file name
// this pattern leaves only folders in the list.
constexpr char kFoldersOnlyPattern[] = "*..*";
// The same pattern as the dialog's one filter (description and pattern; the
// literal's own NUL ends the list). Wine does not filter the list by a
// pattern in the file-name box, only by the filter; on Windows the pattern
// in the box already rules the list and the file-type list is hidden, so the
// filter shows nowhere. Given always, so that one code path runs everywhere.
constexpr wchar_t kFoldersOnlyFilter[] = L"*..*\0*..*\0";

constexpr const char* kTitle = "Sélectionner un répertoire";
constexpr const char* kFolderLabel = "Répertoire courant:";
constexpr const char* kOkCaption = "OK";

// The check's file-system operations with the program's message box, owned
// by the picker's outer window: the box stays above the picker and keeps it
// disabled, even when the picker is not the active window (the platform's
// choice of owner would then be the main window, leaving the picker usable
// behind the box).
//
// The check's messages are Windows-1252 texts that name the path it has
// just tested, which is UTF-8: the box shows both right.
class PickerFolderOperations final : public velorin::WindowsFolderOperations {
 public:
  explicit PickerFolderOperations(HWND outer) noexcept : m_outer(outer) {}

  bool Exists(const std::string& path) noexcept override {
    m_testedPath = path;
    return WindowsFolderOperations::Exists(path);
  }

  int ShowMessage(const std::string& text, unsigned type) noexcept override {
    return AfxMessageBoxOwnedBy(m_outer, ToUtf16WithUtf8Pieces(text, {m_testedPath}).c_str(), type,
                                0);
  }

 private:
  HWND m_outer;
  std::string m_testedPath;
};

// The rectangle of control `id` in the outer window's client coordinates;
// empty when the control is missing.
RECT ControlRect(HWND outer, int id) noexcept {
  RECT rect{};
  CWnd* control = CWnd::FromHandle(outer)->GetDlgItem(id);
  if (control == nullptr) return rect;
  control->GetWindowRect(&rect);
  CWnd::FromHandle(outer)->ScreenToClient(&rect);
  return rect;
}

// SetWindowPos on control `id` of the outer window, without a z-order
// change; a missing control is left out, and a control that refuses to move
// keeps its place, which leaves the dialog usable.
void PlaceControl(HWND outer, int id, int x, int y, int cx, int cy, UINT flags) noexcept {
  CWnd* control = CWnd::FromHandle(outer)->GetDlgItem(id);
  if (control != nullptr) (void)control->SetWindowPos(nullptr, x, y, cx, cy, flags | SWP_NOZORDER);
}

// The picker's offsets were made in pixels of a 96-DPI screen. The system
// lays the dialog out in dialog units, which grow with the DPI, so at a
// higher DPI the offsets grow with it, and at 96 DPI they stay as made.
class PixelScale {
 public:
  explicit PixelScale(int dpi) noexcept : m_dpi(dpi) {}
  // `pixels` of a 96-DPI screen at the dialog's DPI, to the nearest pixel.
  int operator()(int pixels) const noexcept { return ::MulDiv(pixels, m_dpi, 96); }

 private:
  int m_dpi;
};

// The DPI the outer window is drawn at. GetDeviceCaps(LOGPIXELSY) gives the
// "Number of pixels per logical inch along the screen height. In a system
// with multiple display monitors, this value is the same for all monitors":
// the system DPI, which is the dialog's, since the program is system DPI
// aware and not per monitor (and a program that is not DPI aware sees 96,
// as it sees its coordinates). A DPI that cannot be read counts as 96.
int DialogDpi(HWND outer) noexcept {
  HDC dc = ::GetDC(outer);
  if (dc == nullptr) return 96;
  const int dpi = ::GetDeviceCaps(dc, LOGPIXELSY);
  // Releasing a window's common DC cannot fail in a way that matters here.
  (void)::ReleaseDC(outer, dc);
  return dpi > 0 ? dpi : 96;
}

// The folder box's rectangle: left = the label's left edge, top = the
// file-name box's top + 30, right = its right edge - 70, bottom = its
// bottom + 30 (pixels at 96 DPI). Wine's file-name box reaches closer to
// the buttons than the system layout this rule was made for, so the box
// would run under the moved OK button there: its right edge stops short of
// OK by the gap OK keeps from Cancel. Where the rule leaves that room, as in
// the system's layout, the limit changes nothing.
RECT FolderBoxRect(const RECT& label, const RECT& nameBox, int okLeft,
                   const PixelScale& px) noexcept {
  const int right = nameBox.right - px(70);
  const int limit = okLeft - px(4);
  return RECT{label.left, nameBox.top + px(30), right < limit ? right : limit,
              nameBox.bottom + px(30)};
}

// The label keeps its height, except that it never reaches into the folder
// box below it: Wine's labels are 24 pixels high at 96 DPI, and moved down
// the label would paint over the top of the box's text. The system's labels
// end above the box and keep their height.
int LabelHeightAbove(const RECT& label, int labelTop, const RECT& folderBox) noexcept {
  const int height = label.bottom - label.top;
  const int room = folderBox.top - labelTop;
  return room > 0 && room < height ? room : height;
}

// The height of a line of text in `control`'s font (tmHeight: "The height
// (ascent + descent) of characters"); 0 when it cannot be measured.
int LineHeight(HWND control) noexcept {
  HDC dc = ::GetDC(control);
  if (dc == nullptr) return 0;
  const auto font = reinterpret_cast<HFONT>(::SendMessageW(control, WM_GETFONT, 0, 0));
  const HGDIOBJ previous = font != nullptr ? ::SelectObject(dc, font) : nullptr;
  TEXTMETRICW metrics{};
  const bool measured = ::GetTextMetricsW(dc, &metrics) != 0;
  if (previous != nullptr) (void)::SelectObject(dc, previous);
  (void)::ReleaseDC(control, dc);
  return measured ? metrics.tmHeight : 0;
}

// The file-name box: edt1 in the dialogs of Windows 95 and NT 4; Windows
// 2000 and later, and Wine, have the combo box cmb13 in its place.
int FileNameBoxId(HWND outer) noexcept {
  return ::GetDlgItem(outer, edt1) != nullptr ? edt1 : cmb13;
}

// The keyboard focus kept out of the controls that the picker hides. The
// system dialog puts it into its file-name box when it opens: hidden there,
// it would take what the user types unseen, and Enter would accept the
// folder shown rather than the one typed. So every focus change into a
// hidden control of the picker goes to the folder box instead, its text
// selected so that typing replaces it. A CBT hook of the picker's thread
// sees each one first: the system calls it "before setting the keyboard
// focus", with HCBT_SETFOCUS ("A window is about to receive the keyboard
// focus"), and its result "must be 0 to allow the operation, or 1 to
// prevent it". The hook removes itself when the outer window is destroyed
// (HCBT_DESTROYWND, "A window is about to be destroyed"). One picker at a
// time, as for the saved window procedure.
struct HiddenFocusGuard {
  HHOOK hook = nullptr;
  HWND outer = nullptr;
  HWND folderBox = nullptr;
};
HiddenFocusGuard s_focusGuard;

// True when `window` lies inside the outer window and it, or a window
// between it and the outer window, is hidden. (IsWindowVisible would also
// count the outer window, which is not shown yet while the picker is laid
// out.)
bool IsInHiddenControl(HWND window, HWND outer) noexcept {
  bool hidden = false;
  for (; window != nullptr && window != outer; window = ::GetParent(window)) {
    if ((::GetWindowLongW(window, GWL_STYLE) & WS_VISIBLE) == 0) hidden = true;
  }
  return window == outer && hidden;
}

// The whole text of the folder box selected, so that typing replaces it.
void SelectFolderBoxText(HWND folderBox) noexcept {
  // EM_SETSEL has no result; 0 to -1 selects all the text.
  ::SendMessageW(folderBox, EM_SETSEL, 0, -1);
}

void FocusFolderBox(HWND folderBox) noexcept {
  // SetFocus fails only for a window of another thread or one gone, which
  // the folder box, made by this thread and destroyed with the outer window,
  // is not.
  (void)::SetFocus(folderBox);
  SelectFolderBoxText(folderBox);
}

void StopGuardingFocus() noexcept {
  // Fails only for a hook already gone; there is nothing to undo then.
  if (s_focusGuard.hook != nullptr) (void)::UnhookWindowsHookEx(s_focusGuard.hook);
  s_focusGuard = HiddenFocusGuard{};
}

LRESULT CALLBACK GuardFocusHook(int code, WPARAM wParam, LPARAM lParam) noexcept {
  const HiddenFocusGuard guard = s_focusGuard;
  if (code == HCBT_SETFOCUS) {
    HWND gaining = reinterpret_cast<HWND>(wParam);
    if (gaining != guard.folderBox && IsInHiddenControl(gaining, guard.outer)) {
      FocusFolderBox(guard.folderBox);
      return 1;
    }
  } else if (code == HCBT_DESTROYWND && reinterpret_cast<HWND>(wParam) == guard.outer) {
    StopGuardingFocus();
  }
  return ::CallNextHookEx(guard.hook, code, wParam, lParam);
}

// From now on until `outer` is destroyed, the focus never stays in a hidden
// control of `outer`: it goes to `folderBox` (a visible control of `outer`),
// where it also goes now. Without the hook (the system refused it) the focus
// is only moved now.
void KeepFocusOutOfHiddenControls(HWND outer, HWND folderBox) noexcept {
  StopGuardingFocus();
  s_focusGuard.hook = ::SetWindowsHookExW(WH_CBT, &GuardFocusHook, nullptr, ::GetCurrentThreadId());
  if (s_focusGuard.hook != nullptr) {
    s_focusGuard.outer = outer;
    s_focusGuard.folderBox = folderBox;
  }
  FocusFolderBox(folderBox);
}

}  // namespace

WNDPROC CSelectFolderDialog::s_pfnOldWndProc = nullptr;

BEGIN_MESSAGE_MAP(CSelectFolderDialog, CFileDialog)
END_MESSAGE_MAP()

CSelectFolderDialog::CSelectFolderDialog(const char* initialFolder, DWORD flags,
                                         CWnd* owner) noexcept
    : CFileDialog(TRUE, nullptr, kFoldersOnlyPattern, flags, nullptr, owner) {
  m_ofn.lpstrFilter = kFoldersOnlyFilter;
  if (initialFolder != nullptr) {
    m_strInitialFolder = ToUtf16(initialFolder, CodePage::kUtf8);
    m_ofn.lpstrInitialDir = m_strInitialFolder.c_str();
  }
}

CSelectFolderDialog::~CSelectFolderDialog() { delete m_pEdit; }

CString CSelectFolderDialog::GetSelectedFolder() const { return m_strFolder; }

BOOL CSelectFolderDialog::OnInitDialog() {
  // The base's answer only concerns the focus inside the empty child window.
  (void)CFileDialog::OnInitDialog();
  m_strTitle = kTitle;
  return TRUE;
}

void CSelectFolderDialog::OnInitDone() noexcept {
  HWND outer = GetOuterWindow();
  if (outer == nullptr) return;
  const int fileNameBox = FileNameBoxId(outer);

  // Hidden, the file-name box keeps its place: its rectangle still serves
  // for the folder edit box below.
  HideControl(fileNameBox);

  // Every offset below is in pixels at 96 DPI, scaled to the dialog's.
  const PixelScale px(DialogDpi(outer));

  // OK onto Cancel's row, its right edge 4 pixels left of Cancel.
  const RECT cancel = ControlRect(outer, IDCANCEL);
  const RECT ok = ControlRect(outer, IDOK);
  const int okLeft = cancel.left - (ok.right - ok.left) - px(4);
  PlaceControl(outer, IDOK, okLeft, cancel.top, 0, 0, SWP_NOSIZE);

  // The list ends 20 pixels above Cancel's top (the system's layout puts
  // Cancel more than 45 pixels below the list's top).
  const RECT list = ControlRect(outer, lst1);
  PlaceControl(outer, lst1, 0, 0, list.right - list.left,
               std::abs(list.top - cancel.top + px(45)) + px(25), SWP_NOMOVE);

  SetControlText(IDOK, kOkCaption);
  // A title that cannot be set leaves the system's; nothing else depends on it.
  (void)CWnd::FromHandle(outer)->SetWindowText(m_strTitle);

  ::SetLastError(0);
  // The W function keeps the outer window a Unicode window.
  const LONG_PTR previous = ::SetWindowLongPtrW(outer, GWLP_WNDPROC,
                                                reinterpret_cast<LONG_PTR>(&FolderDialogWndProc));
  // A window procedure is never 0: 0 with an error set means that nothing
  // was replaced, and the saved procedure must not change then.
  if (previous != 0 || ::GetLastError() == 0) {
    s_pfnOldWndProc = reinterpret_cast<WNDPROC>(previous);
  }

  // The label of the file-name box becomes the folder box's, 14 pixels
  // lower and 40 wider; the folder box goes 30 pixels below the file-name
  // box, from the label's left edge to 70 pixels short of the file-name
  // box's right edge.
  const RECT label = ControlRect(outer, stc3);
  const RECT nameBox = ControlRect(outer, fileNameBox);
  const RECT editRect = FolderBoxRect(label, nameBox, okLeft, px);
  (void)CWnd::FromHandle(outer)->SetDlgItemText(stc3, kFolderLabel);
  int labelTop = label.top + px(14);
  int labelHeight = LabelHeightAbove(label, labelTop, editRect);
  // A dialog font taller than the one these offsets were made for (the
  // Japanese system's) would lose the bottom of the label's text under the
  // box: the label then starts higher, by what its line needs, and the list
  // ends above it.
  const int lineHeight = LineHeight(::GetDlgItem(outer, stc3));
  if (labelHeight < lineHeight) {
    labelTop = editRect.top - lineHeight;
    labelHeight = lineHeight;
    const RECT shortened = ControlRect(outer, lst1);
    if (shortened.bottom > labelTop && labelTop > shortened.top) {
      PlaceControl(outer, lst1, 0, 0, shortened.right - shortened.left, labelTop - shortened.top, SWP_NOMOVE);
    }
  }
  PlaceControl(outer, stc3, label.left, labelTop, (label.right - label.left) + px(40), labelHeight, 0);

  m_pEdit = new (std::nothrow) CEdit;
  if (m_pEdit != nullptr &&
      !m_pEdit->Create(kFolderEditStyle, editRect, CWnd::FromHandle(outer), kFolderEditId)) {
    // Without its box the picker still works: OK then takes the folder shown
    // in the list, as it does when the box is empty.
    delete m_pEdit;
    m_pEdit = nullptr;
  }
  if (m_pEdit != nullptr) {
    if (m_ofn.lpstrInitialDir != nullptr) (void)m_pEdit->SetWindowText(m_ofn.lpstrInitialDir);
    // WM_SETFONT has no result; a box without a font of its own draws in the
    // system font, so the dialog's font stands in for a missing one.
    LRESULT font = ::SendMessageW(::GetDlgItem(outer, fileNameBox), WM_GETFONT, 0, 0);
    if (font == 0) font = ::SendMessageW(outer, WM_GETFONT, 0, 0);
    m_pEdit->SendMessage(WM_SETFONT, static_cast<WPARAM>(font), TRUE);
    (void)m_pEdit->ModifyStyleEx(0, WS_EX_CLIENTEDGE, SWP_FRAMECHANGED);
    // Right after the list in the z-order, and so in the tab order.
    if (const CWnd* listWnd = CWnd::FromHandle(outer)->GetDlgItem(lst1)) {
      (void)m_pEdit->SetWindowPos(listWnd, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    }
  }

  HideControl(stc2);
  HideControl(cmb1);
  CWnd::FromHandle(outer)->CenterWindow();
  if (m_pEdit != nullptr) KeepFocusOutOfHiddenControls(outer, m_pEdit->m_hWnd);
}

void CSelectFolderDialog::OnFolderChange() noexcept {
  if (!::IsWindow(GetOuterWindow()) || m_pEdit == nullptr || m_pEdit->m_hWnd == nullptr) return;
  // An edit box takes any text; a failure would leave the previous one.
  (void)m_pEdit->SetWindowText(GetFolderPath(), CodePage::kUtf8);
  // A new text comes with no selection; a box with the focus keeps its text
  // selected, as it got it, so that typing still replaces the folder shown.
  if (::GetFocus() == m_pEdit->m_hWnd) SelectFolderBoxText(m_pEdit->m_hWnd);
}

INT_PTR CSelectFolderDialog::DoModal() noexcept {
  m_strFolder = "";
  // The system's answer says nothing of the choice: the picker closes the
  // dialog as a Cancel (AcceptFolder), and a Windows whose dialog answered
  // otherwise would still have shown the user a folder accepted.
  (void)CFileDialog::DoModal();
  return HasAccepted() ? IDOK : IDCANCEL;
}

void CSelectFolderDialog::AcceptFolder(HWND outer, const std::string& folder) noexcept {
  m_strFolder = CString(folder);
  // The hook procedure's documentation: "Do not call the EndDialog function
  // from the hook procedure. Instead, the hook procedure can call the
  // PostMessage function to post a WM_COMMAND message with the IDCANCEL
  // value to the dialog box procedure. Posting IDCANCEL closes the dialog
  // box and causes the dialog box function to return FALSE. If you need to
  // know why the hook procedure closed the dialog box, you must provide your
  // own communication mechanism between the hook procedure and your
  // application." The folder kept above is that mechanism; DoModal reads it.
  // Posting fails only with the thread's message queue full: the folder is
  // kept all the same, and the user's Cancel then closes the dialog.
  (void)::PostMessageW(outer, WM_COMMAND, IDCANCEL, 0);
}

// The outer window's procedure is replaced for the one command that no
// notification reports. The hook procedure's documentation: "The hook
// procedure does not receive messages intended for the standard controls
// of the default dialog box. You can subclass the standard controls, but
// this is discouraged because it may make your application incompatible
// with later versions. However, the Explorer-style common dialog boxes
// provide a set of messages that the hook procedure can use to monitor and
// control the dialog." Of those messages only CDN_FILEOK comes with OK, and
// it is "Sent by an Explorer-style Open or Save As dialog box when the user
// specifies a file name and clicks the OK button": a folder choice specifies
// none (the hidden file-name box holds the pattern "*..*", which OK applies
// as the list's filter, and the typed folder is in the picker's own box), so
// no documented message tells the hook of OK.
LRESULT CALLBACK FolderDialogWndProc(HWND hWnd, UINT message, WPARAM wParam,
                                     LPARAM lParam) noexcept {
  if (message != WM_COMMAND || wParam != IDOK) {
    WNDPROC previous = CSelectFolderDialog::s_pfnOldWndProc;
    return previous != nullptr ? ::CallWindowProcW(previous, hWnd, message, wParam, lParam)
                               : ::DefDlgProcW(hWnd, message, wParam, lParam);
  }
  // The picker's own window is the outer window's child with ID 0; anything
  // else attached there is not a picker, and OK then does nothing rather
  // than let the system dialog accept the "*..*" file name.
  auto* picker = dynamic_cast<CSelectFolderDialog*>(CWnd::FromHandle(hWnd)->GetDlgItem(0));
  if (picker == nullptr || picker->HasAccepted()) return 0;

  CString typed;
  (void)CWnd::FromHandle(hWnd)->GetDlgItemText(kFolderEditId, typed, CodePage::kUtf8);
  PickerFolderOperations operations(hWnd);
  const std::optional<std::string> accepted = velorin::CheckFolderChoice(
      std::string(typed.View()), [picker] { return std::string(picker->GetFolderPath().View()); },
      operations);
  if (accepted) picker->AcceptFolder(hWnd, *accepted);
  return 0;
}
