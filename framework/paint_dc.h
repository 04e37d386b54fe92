#pragma once

// CPaintDC: the device context of one WM_PAINT, begun and ended with the
// object's life.

#include <windows.h>

class CWnd;

class CPaintDC {
 public:
  // BeginPaint on `wnd`'s window; m_hDC is null when that fails.
  explicit CPaintDC(CWnd* wnd) noexcept;
  // EndPaint, whenever BeginPaint was called.
  ~CPaintDC();
  CPaintDC(const CPaintDC&) = delete;
  CPaintDC& operator=(const CPaintDC&) = delete;

  HDC GetSafeHdc() const noexcept { return m_hDC; }
  // Draws `icon` with its top-left corner at (x, y); FALSE on failure.
  BOOL DrawIcon(int x, int y, HICON icon) noexcept;

  HDC m_hDC;
  PAINTSTRUCT m_ps;

 private:
  HWND m_hWnd;
};
