/*
 * Measures the text of a dialog's static controls against the room each control has.
 * LayOutStaticTexts walks the children and passes over those that are hidden, empty or not text;
 * LayOut measures the rest with DrawText, and Describe words one result for a report. A single
 * failed measurement discards all results, so an empty list does not prove that the texts fit.
 */
#include "text_layout.h"

#include <string>

#include "gui_driver.h"

namespace velorin::gui {

namespace {

bool ShowsText(HWND control) {
  const LONG style = GetWindowLongA(control, GWL_STYLE);
  // The type is a number in the low style bits, not a set of flags, so it is masked out and
  // compared whole.
  switch (style & SS_TYPEMASK) {
    case SS_LEFT:
    case SS_CENTER:
    case SS_RIGHT:
    case SS_LEFTNOWORDWRAP:
    case SS_SIMPLE:
      return true;
    default:
      return false;
  }
}

// The DrawText flags with which the static control draws its text.
UINT DrawFlagsOf(HWND control) {
  const LONG style = GetWindowLongA(control, GWL_STYLE);
  UINT flags = DT_CALCRECT | DT_EXPANDTABS;
  const LONG type = style & SS_TYPEMASK;
  // These two types do not wrap. Measured on one line, a long text shows up as too wide rather
  // than too high.
  if (type != SS_LEFTNOWORDWRAP && type != SS_SIMPLE) flags |= DT_WORDBREAK;
  if (style & SS_NOPREFIX) flags |= DT_NOPREFIX;
  return flags;
}

bool LayOut(HWND control, StaticTextLayout& layout) {
  RECT client{};
  if (!GetClientRect(control, &client)) return false;
  layout.control = SIZE{client.right - client.left, client.bottom - client.top};
  HDC dc = GetDC(control);
  if (dc == nullptr) return false;
  HFONT font = reinterpret_cast<HFONT>(SendMessageA(control, WM_GETFONT, 0, 0));
  // Without a font of its own the control draws in the system font, which a fresh DC already
  // holds.
  HGDIOBJ old = font != nullptr ? SelectObject(dc, font) : nullptr;
  // The width is the limit for wrapping; DrawText widens the rectangle when a single word exceeds
  // it.
  RECT needed{0, 0, layout.control.cx, 0};
  // The text as the control holds it, in UTF-16: in another code page than
  // Windows-1252 the A function would measure other letters.
  const std::wstring text = WindowTextW(control);
  const int height = DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &needed,
                               DrawFlagsOf(control));
  if (old != nullptr) SelectObject(dc, old);
  ReleaseDC(control, dc);
  layout.needed = SIZE{needed.right - needed.left, needed.bottom - needed.top};
  // DrawText returns 0 when it fails.
  return height != 0;
}

}  // namespace

std::vector<StaticTextLayout> LayOutStaticTexts(HWND dialog) {
  std::vector<StaticTextLayout> layouts;
  for (HWND child = GetWindow(dialog, GW_CHILD); child != nullptr;
       child = GetWindow(child, GW_HWNDNEXT)) {
    if (!IsWindowVisible(child) || ClassName(child) != "Static" || !ShowsText(child)) continue;
    StaticTextLayout layout;
    layout.id = GetDlgCtrlID(child);
    layout.text = WindowText(child);
    if (layout.text.empty()) continue;
    if (!LayOut(child, layout)) return {};
    layouts.push_back(layout);
  }
  return layouts;
}

std::string Describe(const StaticTextLayout& layout) {
  return "id " + std::to_string(layout.id) + " \"" + layout.text + "\": needs " +
         std::to_string(layout.needed.cx) + " x " + std::to_string(layout.needed.cy) + ", has " +
         std::to_string(layout.control.cx) + " x " + std::to_string(layout.control.cy);
}

}  // namespace velorin::gui
