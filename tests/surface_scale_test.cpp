// Sizes turned between the kit's pixels and a window system's surface
// units at a window's scale.
#include "kit/surface_scale.h"

#include <gtest/gtest.h>

#include "kit/canvas.h"

namespace {

struct Side {
  int units;
  int scale120;
  int pixels;               // PixelsOfUnits
  int unitsForThosePixels;  // UnitsOfPixels of them
};

class ASide : public testing::TestWithParam<Side> {};

TEST_P(ASide, InPixelsAndBackInUnits) {
  const Side& side = GetParam();
  EXPECT_EQ(PixelsOfUnits(side.units, side.scale120), side.pixels);
  EXPECT_EQ(UnitsOfPixels(side.pixels, side.scale120), side.unitsForThosePixels);
}

INSTANTIATE_TEST_SUITE_P(Scales, ASide,
                         testing::Values(Side{700, 120, 700, 700},   // a pixel a unit
                                         Side{700, 150, 875, 700},   // 1.25
                                         Side{3, 150, 4, 4},         // 3.75: to the nearest
                                         Side{1, 180, 2, 2},         // 1.5: halves up
                                         Side{510, 240, 1020, 510},  // 2
                                         Side{1, 1920, 16, 1}));

// Pixels the kit asks for all show: the units for them are never fewer.
TEST(UnitsOfPixels, AreRoundedUpAndKeptWithinTheKitsBound) {
  EXPECT_EQ(UnitsOfPixels(701, 240), 351);
  EXPECT_EQ(UnitsOfPixels(875, 150), 700);
  EXPECT_EQ(UnitsOfPixels(876, 150), 701);
  EXPECT_EQ(UnitsOfPixels(0, 120), 1);
  EXPECT_EQ(UnitsOfPixels(1 << 30, 120), MaxWindowPixels);
}

TEST(KitScale120, TakesOneToSixteenPixelsAUnit) {
  EXPECT_EQ(KitScale120(0), OnePixelPerUnit120);
  EXPECT_EQ(KitScale120(150), 150);
  EXPECT_EQ(KitScale120(1 << 30), MaxScale120);
}

}  // namespace
