/*
 * Wraps system list box and edit controls as window objects, turning each call into a window
 * message or a window creation. List text is converted to UTF-16 on its way to the control.
 */
#include "controls.h"

#include <string>

#include "win_app.h"
#include "wide_text.h"

int CListBox::AddString(const char* text) noexcept {
  const std::wstring wide = ToUtf16(text != nullptr ? text : "", CodePage::kWindows1252);
  // SendMessage returns only once the list box has handled the text, so the local buffer lives
  // long enough.
  return static_cast<int>(SendMessage(LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(wide.c_str())));
}

int CListBox::GetCount() const noexcept { return static_cast<int>(SendMessage(LB_GETCOUNT)); }

int CListBox::InitStorage(int items, UINT bytes) noexcept {
  return static_cast<int>(SendMessage(LB_INITSTORAGE, static_cast<WPARAM>(items), bytes));
}

BOOL CEdit::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) noexcept {
  // A child window takes its control ID through the menu parameter, hence the cast.
  HWND hWnd = ::CreateWindowExW(0, L"EDIT", L"", style, rect.left, rect.top,
                                rect.right - rect.left, rect.bottom - rect.top,
                                parent != nullptr ? parent->m_hWnd : nullptr,
                                reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)),
                                AfxGetInstanceHandle(), nullptr);
  if (hWnd == nullptr) return FALSE;
  // Subclassing lets the object learn when the window is destroyed (with
  // its parent), so it never refers to a window that is gone.
  if (!SubclassWindow(hWnd)) {
    ::DestroyWindow(hWnd);
    return FALSE;
  }
  return TRUE;
}
