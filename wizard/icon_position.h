#pragma once

// Where the minimised window draws its icon.

namespace velorin {

struct IconPosition {
  int x;
  int y;
};

// The top-left corner that centres an icon of `iconWidth` x `iconHeight` in
// a client area of `clientWidth` x `clientHeight`: ((W - cx + 1) / 2,
// (H - cy + 1) / 2) in signed arithmetic, the division truncating toward
// zero, so a client area smaller than the icon gives a negative corner.
IconPosition CenteredIconPosition(int clientWidth, int clientHeight, int iconWidth,
                                  int iconHeight) noexcept;

}  // namespace velorin
