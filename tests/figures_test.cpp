#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "kit/ezwin.h"

namespace {

constexpr int ppcm = 35;  // a 1024-pixel-wide screen
const Rgb black = PaletteRgb(Black);
const Rgb white = PaletteRgb(White);
const Rgb red = PaletteRgb(Red);

int NonWhitePixels(const Canvas& canvas) {
  int count = 0;
  for (int y = 0; y < canvas.Height(); ++y)
    for (int x = 0; x < canvas.Width(); ++x) count += canvas.PixelAt(x, y) != white;
  return count;
}

TEST(Screen, PixelsPerCmDropsTheFraction) {
  EXPECT_EQ(PixelsPerCmForScreen(1024), 35);
  EXPECT_EQ(PixelsPerCmForScreen(1279), 44);
  EXPECT_EQ(PixelsPerCmForScreen(1280), 44);
  EXPECT_EQ(PixelsPerCmForScreen(800), 27);
  EXPECT_EQ(PixelsPerCmForScreen(20), 1);  // never 0: sizes are divided by it
}

TEST(Screen, CentimetresTurnIntoWholePixels) {
  EXPECT_EQ(CmToPixels(0.5f, ppcm), 17);
  EXPECT_EQ(CmToPixels(20, ppcm), 700);
  EXPECT_EQ(CmToPixels(-0.3f, ppcm), -10);  // integer part, toward zero
  EXPECT_EQ(CmToPixels(std::nanf(""), ppcm), std::nullopt);
  EXPECT_EQ(CmToPixels(-std::numeric_limits<float>::infinity(), ppcm), std::nullopt);
  EXPECT_EQ(CmToPixels(1.76e9f, ppcm), std::nullopt);
}

TEST(Palette, HasEightPureColours) {
  EXPECT_EQ(PaletteRgb(Red), (Rgb{255, 0, 0}));
  EXPECT_EQ(PaletteRgb(Magenta), (Rgb{255, 0, 255}));
  EXPECT_EQ(PaletteRgb(static_cast<Color>(MaxColors)), black);
}

struct Probe {
  int x;
  int y;
  Rgb expected;
};

// Dots of 0.1 cm: 3.5 pixels, so 3 or 4 pixels wide by where they fall.
TEST(RectangleFigure, IsARedCentreInAOnePixelBlackFrame) {
  Canvas canvas(100, 100);
  EXPECT_EQ(DrawRectangle(canvas, {1.0f, 1.0f}, 0.1f, 0.1f, Red, ppcm),
            (PixelRect{33, 33, 36, 36}));
  EXPECT_EQ(DrawRectangle(canvas, {1.5f, 1.5f}, 0.1f, 0.1f, Red, ppcm),
            (PixelRect{50, 50, 54, 54}));
  const Probe probes[] = {
      {32, 34, white}, {33, 34, black}, {34, 34, red},   {35, 34, black}, {36, 34, white},
      {34, 33, black}, {34, 35, black}, {49, 51, white}, {50, 51, black}, {51, 51, red},
      {52, 52, red},   {53, 52, black}, {54, 52, white}, {52, 53, black},
  };
  for (const Probe& p : probes)
    EXPECT_EQ(canvas.PixelAt(p.x, p.y), p.expected) << p.x << "," << p.y;
  EXPECT_EQ(NonWhitePixels(canvas), 9 + 16);
}

// The series window's axes: 0.1 cm thick, arrowheads 0.4 cm long and wide.
TEST(RayFigure, DrawsTheAxesThreePixelsWideWithArrowheads) {
  Canvas canvas(700, 350);
  DrawRay(canvas, {0.5f, 9.5f}, {0.5f, 0.5f}, 0.1f, true, Black, ppcm);
  DrawRay(canvas, {0.5f, 9.5f}, {19.5f, 9.5f}, 0.1f, true, Black, ppcm);
  const Probe probes[] = {
      // y axis: columns 16-18
      {15, 200, white},
      {16, 200, black},
      {18, 200, black},
      {19, 200, white},
      // its arrowhead: 15 pixels at the base, centred on column 17, tip at the top
      {9, 30, white},
      {10, 30, black},
      {24, 30, black},
      {25, 30, white},
      {17, 17, black},
      {16, 17, white},
      {18, 17, white},
      {17, 16, white},
      // x axis: rows 331-333
      {300, 330, white},
      {300, 331, black},
      {300, 333, black},
      {300, 334, white},
      // its arrowhead at the right end, centred on row 332
      {668, 324, white},
      {668, 325, black},
      {668, 339, black},
      {668, 340, white},
      {681, 332, black},
      {681, 331, white},
      {682, 332, white},
      // the corner where they meet, without a notch
      {16, 333, black},
      {15, 333, white},
      {16, 334, white},
  };
  for (const Probe& p : probes)
    EXPECT_EQ(canvas.PixelAt(p.x, p.y), p.expected) << p.x << "," << p.y;
}

TEST(RayFigure, ReachingFarBeyondThePictureStillDrawsItsVisiblePart) {
  Canvas canvas(200, 100);
  const PixelRect touched = DrawRay(canvas, {1, 1}, {400000, 1}, 0.1f, false, Blue, ppcm);
  EXPECT_EQ(touched.right, 200);
  for (int x = 36; x < 200; x += 20) {
    EXPECT_EQ(canvas.PixelAt(x, 34), PaletteRgb(Blue)) << x;
    EXPECT_EQ(canvas.PixelAt(x, 36), PaletteRgb(Blue)) << x;
    EXPECT_EQ(canvas.PixelAt(x, 37), white) << x;
  }
}

TEST(Figures, AtPositionsThatAreNotPixelsLeaveThePictureUntouched) {
  const float nan = std::nanf("");
  const float inf = std::numeric_limits<float>::infinity();
  const Position unreachable[] = {{nan, 1}, {1, nan},     {-inf, 1},
                                  {1, inf}, {1.76e9f, 1}, {1, -3e38f}};
  Canvas canvas(100, 100);
  for (const Position& at : unreachable) {
    EXPECT_TRUE(DrawRectangle(canvas, at, 0.1f, 0.1f, Red, ppcm).IsEmpty());
    EXPECT_TRUE(DrawRay(canvas, {1, 1}, at, 0.1f, true, Black, ppcm).IsEmpty());
    EXPECT_TRUE(DrawRay(canvas, at, {1, 1}, 0.1f, true, Black, ppcm).IsEmpty());
  }
  EXPECT_TRUE(DrawRectangle(canvas, {1, 1}, inf, 0.1f, Red, ppcm).IsEmpty());
  EXPECT_TRUE(DrawRay(canvas, {1, 1}, {2, 2}, nan, true, Black, ppcm).IsEmpty());
  EXPECT_TRUE(DrawRay(canvas, {1, 1}, {1, 1}, 0.1f, true, Black, ppcm).IsEmpty());
  EXPECT_EQ(NonWhitePixels(canvas), 0);
}

TEST(Canvas, GrowingKeepsThePictureAndAddsWhite) {
  Canvas canvas(50, 40);
  canvas.FillRect({10, 10, 20, 20}, Green);
  canvas.Resize(80, 60);
  EXPECT_EQ(canvas.Width(), 80);
  EXPECT_EQ(canvas.PixelAt(15, 15), PaletteRgb(Green));
  EXPECT_EQ(canvas.PixelAt(70, 50), white);
  EXPECT_EQ(NonWhitePixels(canvas), 100);
}

}  // namespace
