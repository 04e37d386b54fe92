#include "paint_dc.h"

#include "wnd.h"

CPaintDC::CPaintDC(CWnd* wnd) noexcept : m_hDC(nullptr), m_ps{}, m_hWnd(wnd->m_hWnd) {
  m_hDC = ::BeginPaint(m_hWnd, &m_ps);
}

CPaintDC::~CPaintDC() {
  // EndPaint always succeeds; it must follow every BeginPaint, even one
  // that gave no device context, to validate the update region.
  ::EndPaint(m_hWnd, &m_ps);
}

BOOL CPaintDC::DrawIcon(int x, int y, HICON icon) noexcept {
  if (m_hDC == nullptr) return FALSE;
  return ::DrawIcon(m_hDC, x, y, icon);
}
