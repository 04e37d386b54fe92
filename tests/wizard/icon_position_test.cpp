#include <gtest/gtest.h>

#include "icon_position.h"

namespace velorin {
namespace {

struct Centring {
  int width, height, iconWidth, iconHeight;
  int x, y;
};

TEST(IconPositionTest, CentresWithDivisionTruncatingTowardZero) {
  const Centring cases[] = {
      {36, 36, 32, 32, 2, 2},
      {30, 30, 32, 32, 0, 0},     // (-1) / 2 is 0, not -1
      {0, 0, 32, 32, -15, -15},   // (-31) / 2 is -15, not -16
      {40, 20, 32, 32, 4, -5},    // width and height each with their own size
      {33, 16, 16, 32, 9, -7},
  };
  for (const Centring& c : cases) {
    const IconPosition at = CenteredIconPosition(c.width, c.height, c.iconWidth, c.iconHeight);
    EXPECT_EQ(at.x, c.x) << c.width << " x " << c.height;
    EXPECT_EQ(at.y, c.y) << c.width << " x " << c.height;
  }
}

}  // namespace
}  // namespace velorin
