#include "wnd.h"

#include <string>

namespace {

// The permanent objects and their windows. A table in the process rather
// than a window property: under Wine every property lookup is a round trip
// to the server (about 35 microseconds), paid on each message of a
// subclassed control, which made a 100,000-name preview take 3.6 s instead
// of 0.15 s. One user-interface thread uses it, so it needs no lock; the
// program attaches a handful of windows at a time.
struct Attachment {
  HWND hWnd;
  CWnd* object;
};
constexpr int kMaxAttachments = 64;
Attachment g_attachments[kMaxAttachments];
int g_attachmentCount = 0;

int FindAttachment(HWND hWnd) noexcept {
  for (int i = 0; i < g_attachmentCount; ++i) {
    if (g_attachments[i].hWnd == hWnd) return i;
  }
  return -1;
}

void EmptyRect(LPRECT rect) noexcept { ::SetRectEmpty(rect); }

}  // namespace

CWnd::~CWnd() {
  if (m_hWnd != nullptr && FromHandlePermanent(m_hWnd) == this) {
    Unsubclass();
    Detach();
  }
}

CWnd* CWnd::FromHandlePermanent(HWND hWnd) noexcept {
  if (hWnd == nullptr) return nullptr;
  const int index = FindAttachment(hWnd);
  return index >= 0 ? g_attachments[index].object : nullptr;
}

CWnd* CWnd::FromHandle(HWND hWnd) noexcept {
  if (hWnd == nullptr) return nullptr;
  if (CWnd* permanent = FromHandlePermanent(hWnd)) return permanent;
  // One user-interface thread, so a plain ring of wrappers is enough; they
  // are never attached, so their destructors at exit touch no window.
  static CWnd s_temporary[kTemporaryWrapperCount];
  static int s_next = 0;
  CWnd& wrapper = s_temporary[s_next];
  s_next = (s_next + 1) % kTemporaryWrapperCount;
  wrapper.m_hWnd = hWnd;
  return &wrapper;
}

BOOL CWnd::Attach(HWND hWnd) noexcept {
  if (m_hWnd != nullptr || hWnd == nullptr || FromHandlePermanent(hWnd) != nullptr) return FALSE;
  if (g_attachmentCount == kMaxAttachments) return FALSE;
  g_attachments[g_attachmentCount++] = Attachment{hWnd, this};
  m_hWnd = hWnd;
  return TRUE;
}

HWND CWnd::Detach() noexcept {
  HWND hWnd = m_hWnd;
  const int index = FindAttachment(hWnd);
  if (hWnd != nullptr && index >= 0 && g_attachments[index].object == this) {
    g_attachments[index] = g_attachments[--g_attachmentCount];
  }
  m_hWnd = nullptr;
  return hWnd;
}

BOOL CWnd::SubclassWindow(HWND hWnd) noexcept {
  if (!Attach(hWnd)) return FALSE;
  // A window procedure is never 0, so 0 together with an error code set
  // means the replacement failed.
  ::SetLastError(0);
  // Set with the W function, the procedure is a Unicode one and the window
  // stays a Unicode window; the A function would make it an ANSI window,
  // whose texts go through the system's code page ("the new window
  // procedure is Unicode if it was set with SetWindowLongPtrW(GWLP_WNDPROC)
  // and ANSI if it was set with SetWindowLongPtrA(GWLP_WNDPROC)", Microsoft's
  // The Old New Thing; the reference pages do not say).
  const LONG_PTR previous =
      ::SetWindowLongPtrW(hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&CWnd::SubclassProc));
  if (previous == 0 && ::GetLastError() != 0) {
    Detach();
    return FALSE;
  }
  m_pfnSuper = reinterpret_cast<WNDPROC>(previous);
  return TRUE;
}

void CWnd::Unsubclass() noexcept {
  if (m_pfnSuper == nullptr) return;
  // Put the window's own procedure back only while ours is still the one
  // installed; someone who subclassed after us keeps theirs.
  // Failing that, the window (about to be destroyed, or already gone) keeps
  // our procedure, which passes every message of a window without an object
  // to the platform's default.
  if (::GetWindowLongPtrW(m_hWnd, GWLP_WNDPROC) ==
      reinterpret_cast<LONG_PTR>(&CWnd::SubclassProc)) {
    ::SetWindowLongPtrW(m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_pfnSuper));
  }
  m_pfnSuper = nullptr;
}

LRESULT CALLBACK CWnd::SubclassProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
  CWnd* wnd = FromHandlePermanent(hWnd);
  if (wnd == nullptr) return ::DefWindowProcW(hWnd, message, wParam, lParam);
  const LRESULT result = wnd->WindowProc(message, wParam, lParam);
  if (message == WM_NCDESTROY) {
    // The last message of the window: the object outlives it, without it.
    wnd->Unsubclass();
    wnd->Detach();
  }
  return result;
}

CWnd::CurrentMessageScope::CurrentMessageScope(CWnd& wnd, UINT message, WPARAM wParam,
                                               LPARAM lParam) noexcept
    : m_wnd(wnd), m_saved(wnd.m_currentMessage) {
  m_wnd.m_currentMessage = CurrentMessage{message, wParam, lParam};
}

CWnd::CurrentMessageScope::~CurrentMessageScope() { m_wnd.m_currentMessage = m_saved; }

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) noexcept {
  CurrentMessageScope scope(*this, message, wParam, lParam);
  LRESULT result = 0;
  if (!OnWndMsg(message, wParam, lParam, &result)) result = DefWindowProc(message, wParam, lParam);
  return result;
}

BOOL CWnd::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) noexcept {
  *result = 0;
  if (message == WM_COMMAND) return OnCommand(wParam, lParam);
  const MessageMapEntry* entry = FindMessageEntry(message);
  if (entry == nullptr) return FALSE;
  *result = entry->handler(*this, wParam, lParam);
  return TRUE;
}

BOOL CWnd::OnCommand(WPARAM wParam, LPARAM) noexcept {
  return OnCmdMsg(LOWORD(wParam), HIWORD(wParam));
}

LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) noexcept {
  if (m_pfnSuper != nullptr) return ::CallWindowProcW(m_pfnSuper, m_hWnd, message, wParam, lParam);
  return ::DefWindowProcW(m_hWnd, message, wParam, lParam);
}

LRESULT CWnd::Default() noexcept {
  return DefWindowProc(m_currentMessage.message, m_currentMessage.wParam,
                       m_currentMessage.lParam);
}

CWnd* CWnd::GetDlgItem(int id) const noexcept { return FromHandle(::GetDlgItem(m_hWnd, id)); }

int CWnd::GetDlgItemText(int id, CString& text, CodePage codePage) const {
  HWND child = ::GetDlgItem(m_hWnd, id);
  if (child == nullptr) {
    text = "";
    return 0;
  }
  // WM_GETTEXTLENGTH may report more than the text (never less); the copy
  // below tells the real length.
  const LRESULT length = ::SendMessageW(child, WM_GETTEXTLENGTH, 0, 0);
  std::wstring wide(static_cast<std::size_t>(length > 0 ? length : 0) + 1, L'\0');
  const int copied = ::GetWindowTextW(child, wide.data(), static_cast<int>(wide.size()));
  wide.resize(copied > 0 ? static_cast<std::size_t>(copied) : 0);
  text = FromUtf16(wide, codePage);
  return text.GetLength();
}

BOOL CWnd::SetDlgItemText(int id, const char* text, CodePage codePage) noexcept {
  return ::SetDlgItemTextW(m_hWnd, id, ToUtf16(text != nullptr ? text : "", codePage).c_str());
}

BOOL CWnd::SetWindowText(const char* text, CodePage codePage) noexcept {
  return SetWindowText(ToUtf16(text != nullptr ? text : "", codePage).c_str());
}

BOOL CWnd::SetWindowText(const wchar_t* text) noexcept { return ::SetWindowTextW(m_hWnd, text); }

BOOL CWnd::EnableWindow(BOOL enable) noexcept { return ::EnableWindow(m_hWnd, enable); }

BOOL CWnd::IsIconic() const noexcept { return ::IsIconic(m_hWnd); }

void CWnd::GetClientRect(LPRECT rect) const noexcept {
  if (!::GetClientRect(m_hWnd, rect)) EmptyRect(rect);
}

void CWnd::GetWindowRect(LPRECT rect) const noexcept {
  if (!::GetWindowRect(m_hWnd, rect)) EmptyRect(rect);
}

void CWnd::ScreenToClient(LPRECT rect) const noexcept {
  // A rectangle is two points; MapWindowPoints also handles mirrored
  // windows. Its result (the offset, 0 also when nothing moved) tells no
  // failure apart, and a window that is gone has no coordinates to give.
  ::MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<LPPOINT>(rect), 2);
}

BOOL CWnd::SetWindowPos(const CWnd* insertAfter, int x, int y, int cx, int cy,
                        UINT flags) noexcept {
  HWND after = insertAfter != nullptr ? insertAfter->m_hWnd : HWND_TOP;
  return ::SetWindowPos(m_hWnd, after, x, y, cx, cy, flags);
}

BOOL CWnd::ModifyStyleEx(DWORD remove, DWORD add, UINT flags) noexcept {
  const DWORD style = static_cast<DWORD>(::GetWindowLongPtrW(m_hWnd, GWL_EXSTYLE));
  const DWORD newStyle = (style & ~remove) | add;
  if (newStyle == style) return FALSE;
  ::SetLastError(0);
  if (::SetWindowLongPtrW(m_hWnd, GWL_EXSTYLE, static_cast<LONG_PTR>(newStyle)) == 0 &&
      ::GetLastError() != 0) {
    return FALSE;
  }
  if (flags != 0) {
    // The frame is drawn from the style only when the window is told to
    // recompute it, which is what the caller's flags ask for; if that fails
    // the new frame shows at the next repaint.
    ::SetWindowPos(m_hWnd, nullptr, 0, 0, 0, 0,
                   SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | flags);
  }
  return TRUE;
}

void CWnd::CenterWindow() noexcept {
  HWND owner = ::GetWindow(m_hWnd, GW_OWNER);
  // An owner that cannot be seen is no reference for the eye.
  if (owner != nullptr && (!::IsWindowVisible(owner) || ::IsIconic(owner))) owner = nullptr;

  MONITORINFO monitor{};
  monitor.cbSize = sizeof monitor;
  HMONITOR handle = ::MonitorFromWindow(owner != nullptr ? owner : m_hWnd, MONITOR_DEFAULTTONEAREST);
  // Without the monitor's work area there is nothing to centre in.
  if (!::GetMonitorInfoW(handle, &monitor)) return;
  const RECT area = monitor.rcWork;
  RECT reference = area;
  if (owner != nullptr && !::GetWindowRect(owner, &reference)) reference = area;

  RECT own{};
  if (!::GetWindowRect(m_hWnd, &own)) return;
  const int width = own.right - own.left;
  const int height = own.bottom - own.top;
  int x = (reference.left + reference.right) / 2 - width / 2;
  int y = (reference.top + reference.bottom) / 2 - height / 2;
  if (x + width > area.right) x = area.right - width;
  if (x < area.left) x = area.left;
  if (y + height > area.bottom) y = area.bottom - height;
  if (y < area.top) y = area.top;
  // A window that cannot be moved simply stays where it is.
  ::SetWindowPos(m_hWnd, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

CWnd* CWnd::GetParent() const noexcept { return FromHandle(::GetParent(m_hWnd)); }

LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam) const noexcept {
  return ::SendMessageW(m_hWnd, message, wParam, lParam);
}

HICON CWnd::SetIcon(HICON icon, BOOL bigIcon) noexcept {
  return reinterpret_cast<HICON>(::SendMessageW(m_hWnd, WM_SETICON,
                                                bigIcon ? ICON_BIG : ICON_SMALL,
                                                reinterpret_cast<LPARAM>(icon)));
}

void CWnd::SetRedraw(BOOL redraw) noexcept {
  // WM_SETREDRAW has no result.
  ::SendMessageW(m_hWnd, WM_SETREDRAW, static_cast<WPARAM>(redraw), 0);
}

void CWnd::Invalidate() noexcept {
  // Fails only for a window that is gone, which has nothing to repaint.
  ::InvalidateRect(m_hWnd, nullptr, TRUE);
}
