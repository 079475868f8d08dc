#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <utility>
#include <vector>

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
      // its arrowhead: 13 pixels at the base, centred on column 17, tip at
      // the end position's pixel (17, 17)
      {10, 30, white},
      {11, 30, black},
      {23, 30, black},
      {24, 30, white},
      {17, 17, black},
      {16, 17, white},
      {18, 17, white},
      {17, 16, white},
      // x axis: rows 331-333
      {300, 330, white},
      {300, 331, black},
      {300, 333, black},
      {300, 334, white},
      // its arrowhead at the right end, centred on row 332, tip at (682, 332)
      {669, 325, white},
      {669, 326, black},
      {669, 338, black},
      {669, 339, white},
      {682, 332, black},
      {682, 331, white},
      {683, 332, white},
      // each line starts half its thickness in from the corner (0.5, 9.5):
      // the y axis at row 330, the x axis at column 19
      {17, 330, black},
      {17, 331, white},
      {18, 332, white},
      {19, 332, black},
  };
  for (const Probe& p : probes)
    EXPECT_EQ(canvas.PixelAt(p.x, p.y), p.expected) << p.x << "," << p.y;
}

// An axis-like ray, 0.1 cm thick with its arrowhead, on the screens people
// have: the line is an odd or an even number of pixels wide.
struct ScreenCase {
  int width;
  int pixelsPerCm;  // the width / 29, cut
  int linePixels;   // 0.1 cm, cut: the integer part of pixelsPerCm x 0.1
  int headPixels;   // 0.4 cm, cut
};

struct RayOnScreen {
  const char* name;
  ScreenCase screen;
  Position start;
  Position end;
};

class RayOnEveryScreen : public testing::TestWithParam<RayOnScreen> {};

TEST_P(RayOnEveryScreen, ReachesItsEndWithAWholeArrowhead) {
  const RayOnScreen& ray = GetParam();
  const int pixelsPerCm = ray.screen.pixelsPerCm;
  ASSERT_EQ(PixelsPerCmForScreen(ray.screen.width), pixelsPerCm);
  Canvas canvas(20 * pixelsPerCm, 10 * pixelsPerCm);
  DrawRay(canvas, ray.start, ray.end, 0.1f, true, Black, pixelsPerCm);

  const int dx = (ray.end.x > ray.start.x) - (ray.end.x < ray.start.x);
  const int dy = (ray.end.y > ray.start.y) - (ray.end.y < ray.start.y);
  auto pixel = [&](Position at) {
    return std::pair{*CmToPixels(at.x, pixelsPerCm), *CmToPixels(at.y, pixelsPerCm)};
  };
  auto colour = [&](std::pair<int, int> at, int alongPx, int acrossPx) {
    return canvas.PixelAt(at.first + dx * alongPx - dy * acrossPx,
                          at.second + dy * alongPx + dx * acrossPx);
  };
  // Black pixels across the ray at `at`, on each side of its centre line.
  auto widthAcross = [&](std::pair<int, int> at) {
    std::pair<int, int> sides{0, 0};
    for (int c = 1; c < 3 * pixelsPerCm; ++c) {
      sides.first += colour(at, 0, -c) == black;
      sides.second += colour(at, 0, c) == black;
    }
    return sides;
  };
  // The tip is the end position's pixel.
  const auto tip = pixel(ray.end);
  EXPECT_EQ(colour(tip, 0, 0), black);
  EXPECT_EQ(colour(tip, 1, 0), white);

  // The line starts at the start position moved half the thickness on.
  const auto lineStart = pixel({ray.start.x + dx * 0.05f, ray.start.y + dy * 0.05f});
  EXPECT_EQ(colour(lineStart, 0, 0), black);
  EXPECT_EQ(colour(lineStart, -1, 0), white);

  // The line is as many whole pixels wide as the thickness.
  const auto middle = pixel({(ray.start.x + ray.end.x) / 2, (ray.start.y + ray.end.y) / 2});
  const auto [lineLeft, lineRight] = widthAcross(middle);
  EXPECT_EQ(lineLeft + 1 + lineRight, ray.screen.linePixels);

  // The arrowhead is 4 thicknesses long, its base close to as wide, centred
  // on the line.
  const int headLength = ray.screen.headPixels;
  const auto [baseLeft, baseRight] =
      widthAcross({tip.first - dx * (headLength - 1), tip.second - dy * (headLength - 1)});
  EXPECT_EQ(colour(tip, -(headLength - 1), 0), black);
  EXPECT_EQ(colour(tip, -headLength - 1, 0), black);  // the line goes on
  EXPECT_NEAR(baseLeft + 1 + baseRight, headLength, 2);
  EXPECT_EQ(baseLeft, baseRight);
}

std::vector<RayOnScreen> RaysOnScreens() {
  std::vector<RayOnScreen> rays;
  // Worked out by hand: 800 / 29 = 27.6, so 27 pixels a centimetre, a
  // 2.7-pixel line drawn 2 wide and a 10.8-pixel arrowhead 10 long.
  static const ScreenCase screens[] = {{800, 27, 2, 10},  {1024, 35, 3, 14}, {1280, 44, 4, 17},
                                       {1366, 47, 4, 18}, {1440, 49, 4, 19}, {1600, 55, 5, 22},
                                       {1920, 66, 6, 26}, {2560, 88, 8, 35}, {3840, 132, 13, 52}};
  static const std::pair<const char*, std::pair<Position, Position>> directions[] = {
      {"Up", {{0.5f, 9.5f}, {0.5f, 0.5f}}},
      {"Right", {{0.5f, 9.5f}, {19.5f, 9.5f}}},
      {"Down", {{19.5f, 0.5f}, {19.5f, 9.5f}}},
      {"Left", {{19.5f, 0.5f}, {0.5f, 0.5f}}}};
  static std::vector<std::string> names;
  names.reserve(std::size(screens) * std::size(directions));
  for (const ScreenCase& screen : screens)
    for (const auto& [direction, ends] : directions) {
      names.push_back(std::string(direction) + "On" + std::to_string(screen.width) + "WideScreen");
      rays.push_back({names.back().c_str(), screen, ends.first, ends.second});
    }
  return rays;
}

INSTANTIATE_TEST_SUITE_P(Axes, RayOnEveryScreen, testing::ValuesIn(RaysOnScreens()),
                         [](const testing::TestParamInfo<RayOnScreen>& info) {
                           return std::string(info.param.name);
                         });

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
