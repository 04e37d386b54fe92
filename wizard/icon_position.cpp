/*
 * Halves the space around the icon, an odd pixel going left or top: 35 around 32 gives 2.
 */
#include "icon_position.h"

namespace velorin {

IconPosition CenteredIconPosition(int clientWidth, int clientHeight, int iconWidth,
                                  int iconHeight) noexcept {
  return IconPosition{(clientWidth - iconWidth + 1) / 2, (clientHeight - iconHeight + 1) / 2};
}

}  // namespace velorin
