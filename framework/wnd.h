#pragma once

// CWnd: a C++ object over a window handle.
//
// The windows are Unicode windows: every message goes through the W
// functions, and the texts of CString are converted at the call
// (wide_text.h): the program's texts from Windows-1252 unless the caller
// names the ANSI code page (paths).
//
// Permanent objects are attached to their window (a table of the process
// maps the handle to the object), so that FromHandlePermanent gets from a
// handle back to the object: the dialogs attach themselves when they are
// initialised, DDX_Control and CEdit::Create attach and subclass their
// control. At most 64 windows are attached at a time; the table belongs to
// the one user-interface thread.
//
// For a window that has no object of its own, GetDlgItem, GetParent and
// FromHandle return a temporary wrapper out of a small fixed pool (no heap).
// A temporary wrapper stays valid until kTemporaryWrapperCount further
// temporary wrappers have been handed out on the user-interface thread: use
// it at once, within the handler that got it, and never keep it.

#include <windows.h>

#include "cstring.h"
#include "message_map.h"
#include "wide_text.h"

class CWnd : public CCmdTarget {
 public:
  static constexpr int kTemporaryWrapperCount = 16;

  CWnd() noexcept = default;
  // Detaches the object from its window (and undoes a subclassing); the
  // window itself is not destroyed.
  ~CWnd() override;

  HWND m_hWnd = nullptr;

  // The object attached to `hWnd`, or null.
  static CWnd* FromHandlePermanent(HWND hWnd) noexcept;
  // The attached object, else a temporary wrapper (see above); null for a
  // null handle.
  static CWnd* FromHandle(HWND hWnd) noexcept;

  // Attaches this object to `hWnd` without touching its window procedure;
  // messages keep going where they went. False when the object already has a
  // window, `hWnd` is null or already attached, or the table is full.
  // Detach undoes it and returns the handle.
  BOOL Attach(HWND hWnd) noexcept;
  HWND Detach() noexcept;
  // Attaches and routes the window's messages through this object's message
  // map first, then to the window's own procedure. Undone by itself when the
  // window is destroyed. False on any failure, with nothing changed.
  BOOL SubclassWindow(HWND hWnd) noexcept;

  // The child with control ID `id` (attached object or temporary wrapper);
  // null when there is none.
  CWnd* GetDlgItem(int id) const noexcept;
  // The whole current text of child `id` into `text`, in `codePage`;
  // returns its length. A missing child yields "".
  int GetDlgItemText(int id, CString& text,
                     CodePage codePage = CodePage::kWindows1252) const;
  // Child `id` (or the window itself) shows exactly `text`, read in
  // `codePage`, from then on. False when the child is missing or refuses the
  // text. (A text too large for memory ends the program, as for CString.)
  BOOL SetDlgItemText(int id, const char* text,
                      CodePage codePage = CodePage::kWindows1252) noexcept;
  BOOL SetWindowText(const char* text, CodePage codePage = CodePage::kWindows1252) noexcept;
  // The same with a text that is UTF-16 already.
  BOOL SetWindowText(const wchar_t* text) noexcept;

  // Enables or disables the window; returns TRUE when it was disabled before.
  BOOL EnableWindow(BOOL enable = TRUE) noexcept;
  BOOL IsIconic() const noexcept;

  // Rectangles; on failure the rectangle is emptied.
  void GetClientRect(LPRECT rect) const noexcept;
  void GetWindowRect(LPRECT rect) const noexcept;
  // Converts a rectangle from screen to this window's client coordinates.
  void ScreenToClient(LPRECT rect) const noexcept;
  // `insertAfter` null means the top of the z-order (ignored with
  // SWP_NOZORDER).
  BOOL SetWindowPos(const CWnd* insertAfter, int x, int y, int cx, int cy, UINT flags) noexcept;
  // Removes then adds extended styles; with `flags` not 0 the frame is
  // updated by SetWindowPos with those flags. TRUE when the styles changed.
  BOOL ModifyStyleEx(DWORD remove, DWORD add, UINT flags = 0) noexcept;
  // Centres this top-level window over its owner when that is visible and
  // not minimised, else over the work area of its monitor; the window is
  // kept inside that work area. A window that cannot be placed stays put.
  void CenterWindow() noexcept;

  // The parent window (attached object or temporary wrapper), or null.
  CWnd* GetParent() const noexcept;
  LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const noexcept;
  // Sets the window's large (TRUE) or small icon; returns the previous one.
  HICON SetIcon(HICON icon, BOOL bigIcon) noexcept;
  // Turns the window's redrawing off or on (WM_SETREDRAW).
  void SetRedraw(BOOL redraw = TRUE) noexcept;
  // Marks the whole client area for repainting, background included.
  void Invalidate() noexcept;

 protected:
  // Hands the message being dispatched to the window's default processing
  // and returns its result: the platform's handling of that message, as if
  // no entry of the map had taken it. Only valid inside a handler.
  LRESULT Default() noexcept;
  // Default handling of WM_PAINT: the platform's.
  void OnPaint() noexcept { Default(); }

  // Routes one message: the map chain first, then DefWindowProc.
  virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) noexcept;
  // Runs the map entry for the message; FALSE when none takes it.
  virtual BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) noexcept;
  // WM_COMMAND: the map chain's command entries.
  virtual BOOL OnCommand(WPARAM wParam, LPARAM lParam) noexcept;
  // The window's own processing: the procedure it had before subclassing,
  // else the platform's default window procedure.
  virtual LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) noexcept;

  // The message being dispatched to this object (for Default).
  struct CurrentMessage {
    UINT message = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
  };
  CurrentMessage m_currentMessage;

  // Saves the current message for the time of one dispatch and puts the
  // previous one back afterwards, so nested dispatch (a handler that opens a
  // modal box) leaves Default working for the outer handler.
  class CurrentMessageScope {
   public:
    CurrentMessageScope(CWnd& wnd, UINT message, WPARAM wParam, LPARAM lParam) noexcept;
    ~CurrentMessageScope();
    CurrentMessageScope(const CurrentMessageScope&) = delete;
    CurrentMessageScope& operator=(const CurrentMessageScope&) = delete;

   private:
    CWnd& m_wnd;
    CurrentMessage m_saved;
  };

 private:
  static LRESULT CALLBACK SubclassProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);
  void Unsubclass() noexcept;

  WNDPROC m_pfnSuper = nullptr;  // the window's procedure before SubclassWindow
};
