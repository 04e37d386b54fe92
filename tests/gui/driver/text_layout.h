#pragma once

// Whether the static texts of a dialog of this process show whole: each text
// laid out as the static control draws it, in the control's own font, with
// DrawText(DT_CALCRECT | DT_WORDBREAK) in the width of the control, must fit
// the control's rectangle. A text that needs a second line, or a word wider
// than the control, is cut on the screen.

#include <windows.h>

#include <string>
#include <vector>

namespace velorin::gui {

struct StaticTextLayout {
  int id = 0;
  std::string text;
  SIZE control{};  // the control's client area
  SIZE needed{};   // what the text needs, laid out in that width
  bool Fits() const { return needed.cx <= control.cx && needed.cy <= control.cy; }
};

// Every visible child of `dialog` (a window of this process) of class
// "Static" that shows text (not an icon, a bitmap or a frame) and holds some,
// in z-order. Empty when none or when the layout cannot be computed.
std::vector<StaticTextLayout> LayOutStaticTexts(HWND dialog);

// "id 1090 "Répertoire courant:": needs 130 x 13, has 110 x 13" for a report.
std::string Describe(const StaticTextLayout& layout);

}  // namespace velorin::gui
