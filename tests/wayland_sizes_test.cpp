// The Wayland backend's arithmetic of sizes and scales, over plain values:
// the scale a window's outputs give it, the bound on its buffers, the
// pixels and surface units of a side, and when a configure settles its
// size.
#include "kit/wayland_sizes.h"

#include <gtest/gtest.h>

#include <climits>
#include <ostream>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "kit/canvas.h"

namespace {

using wayland::OutputSize;
using wayland::WindowSizes;

// The values are width and height in pixels, then the integer scale. The cases further down add
// whether the output is turned by a quarter, and its width and height in surface units.
constexpr OutputSize Landscape{1920, 1080, 1};
constexpr OutputSize Doubled{2560, 1440, 2};
constexpr OutputSize Portrait{1080, 1920, 1};

// Serves the suites of all the tables here, whatever their type, as long as it has a member called
// name. Names must differ within a suite, or GoogleTest refuses to register it.
template <typename Case>
std::string CaseName(const testing::TestParamInfo<Case>& info) {
  return info.param.name;
}

struct OutputsCase {
  const char* name;
  std::vector<OutputSize> outputs;
  std::vector<OutputSize> outputsOn;  // in the order the window entered them
  // Scales are counted in 120ths, so that fractional ones stay whole numbers: 120 is 1, 180 is 1.5
  // and 240 is 2.
  int scale120;
  std::pair<int, int> bound;  // the buffers' width and height at most
};
// A failing case is named, not dumped in bytes.
void PrintTo(const OutputsCase& table, std::ostream* out) { *out << table.name; }

// A pair lets one EXPECT_EQ compare both sides and print both when it fails.
std::pair<int, int> Bound(std::span<const OutputSize> outputs) {
  const wayland::PixelBound bound = wayland::BufferBound(outputs);
  return {bound.width, bound.height};
}

class Outputs : public testing::TestWithParam<OutputsCase> {};

// The scale looks only at the outputs entered, or at the first known while none is entered; the
// bound looks at all of them. In OneOfTwoEntered the window is on Landscape alone, so its scale is
// 120, yet its bound is still the 2560 x 1440 of Doubled.
TEST_P(Outputs, GiveTheLargestScaleOfThoseEnteredAndTheBoundOfAll) {
  const OutputsCase& outputs = GetParam();
  EXPECT_EQ(wayland::OutputsScale120(outputs.outputs, outputs.outputsOn), outputs.scale120);
  EXPECT_EQ(Bound(outputs.outputs), outputs.bound);
}

// The larger output is entered first in one case and last in another, to show that the order of
// entering does not decide the scale. The bound takes width and height separately: 1920 x 1080
// beside 1280 x 2048 gives 1920 x 2048, a size neither output has.
INSTANTIATE_TEST_SUITE_P(
    Sizes, Outputs,
    testing::ValuesIn(std::vector<OutputsCase>{
        {"NoneKnown", {}, {}, 120, {1024, 768}},
        {"NoneEnteredYetTakesTheFirsts", {Doubled, Landscape}, {}, 240, {2560, 1440}},
        {"TheLargerEnteredFirst", {Landscape, Doubled}, {Doubled, Landscape}, 240, {2560, 1440}},
        {"TheLargerEnteredLast", {Doubled, Landscape}, {Landscape, Doubled}, 240, {2560, 1440}},
        {"OneOfTwoEntered", {Doubled, Landscape}, {Landscape}, 120, {2560, 1440}},
        {"APortraitOutputsHeight", {Portrait}, {Portrait}, 120, {1080, 1920}},
        {"TheTallerOfTwo", {Landscape, {1280, 2048, 1}}, {}, 120, {1920, 2048}},
    }),
    CaseName<OutputsCase>);

// What the outputs tell, and the screen the kit takes them for: the bound
// in each direction, and the first one's width for the centimetre.
struct ScreenCase {
  const char* name;
  std::vector<OutputSize> outputs;
  std::pair<int, int> bound;
  // Taken from the first output alone, so it can differ from the bound's width.
  int screenWidth;
};
void PrintTo(const ScreenCase& table, std::ostream* out) { *out << table.name; }

class Screens : public testing::TestWithParam<ScreenCase> {};

TEST_P(Screens, AreTheOutputsUprightOrAUsualScreen) {
  const ScreenCase& screen = GetParam();
  EXPECT_EQ(Bound(screen.outputs), screen.bound);
  EXPECT_EQ(wayland::ScreenWidth(screen.outputs), screen.screenWidth);
}

// A side of 16384 is believed and one of 16385 is not; an output with one bad side is passed over
// whole. In the last case the first output is not believed, so the screen's width falls back to
// 1024, while the second still gives the bound of 3840 x 2160. A quarter turn swaps the sides:
// 3840 x 2160 stands as 2160 x 3840.
INSTANTIATE_TEST_SUITE_P(
    Sizes, Screens,
    testing::ValuesIn(std::vector<ScreenCase>{
        {"NoOutput", {}, {1024, 768}, 1024},
        {"EachDirectionsLargest", {Landscape, Portrait}, {1920, 1920}, 1920},
        {"AQuarterTurnStandsUpright", {{3840, 2160, 1, true}}, {2160, 3840}, 2160},
        {"TheLongestSideOfADisplay", {{16384, 2160, 1}}, {16384, 2160}, 16384},
        {"ANoughtMode", {{0, 0, 2}}, {1024, 768}, 1024},
        {"ANoughtSideTurned", {{0, 1080, 1, true}}, {1024, 768}, 1024},
        {"ASideBeyondAnyDisplays", {{16385, 1080, 1}}, {1024, 768}, 1024},
        {"TheLargestIntegers", {{INT_MAX, INT_MAX, 1}}, {1024, 768}, 1024},
        {"NotBelievedBesideA4K", {{INT_MAX, INT_MAX, 1}, {3840, 2160, 1}}, {3840, 2160}, 1024},
    }),
    CaseName<ScreenCase>);

// A configure far beyond the outputs: the buffers get no more than they
// show in either direction, at the window's scale.
struct BeyondCase {
  const char* name;
  int scale120;
  // With a viewport the buffer may have any number of pixels; without one its sides must be whole
  // multiples of the integer scale.
  bool throughViewport;
  std::vector<OutputSize> outputs;
  std::pair<int, int> pixels;
  std::pair<int, int> view;  // the surface units they show in
};
void PrintTo(const BeyondCase& table, std::ostream* out) { *out << table.name; }

class ConfiguredBeyond : public testing::TestWithParam<BeyondCase> {};

TEST_P(ConfiguredBeyond, TheOutputsGetNoMoreThanTheyShow) {
  const BeyondCase& beyond = GetParam();
  WindowSizes sizes{.scale120 = beyond.scale120, .throughViewport = beyond.throughViewport};
  // ChosenSize returns the size and leaves storing it to the caller. It must be stored before
  // UpdatePixels, which works out the pixels and the view from the surface size, the scale and the
  // bound.
  const wayland::SurfaceSize size = wayland::ChosenSize(sizes, 20000, 20000);
  sizes.surfaceWidth = size.width;
  sizes.surfaceHeight = size.height;
  wayland::UpdatePixels(sizes, wayland::BufferBound(beyond.outputs));
  EXPECT_EQ(std::make_pair(sizes.width, sizes.height), beyond.pixels);
  EXPECT_EQ(std::make_pair(sizes.viewWidth, sizes.viewHeight), beyond.view);
}

// Doubled at 240: 20000 units would be 40000 pixels, cut to 2560, which show in 2560 / 2 = 1280
// units. At 180 beside an output of scale 1, its 3840 units need 3840 * 1.5 = 5760 pixels, so the
// bound grows past the output's own pixels. Where 5000 units are told for 1920 pixels at scale 2,
// 1920 units are allowed, which is 3840 pixels.
INSTANTIATE_TEST_SUITE_P(
    Sizes, ConfiguredBeyond,
    testing::ValuesIn(std::vector<BeyondCase>{
        {"BesideA4K", 120, false, {{3840, 2160, 1}}, {3840, 2160}, {3840, 2160}},
        {"AtTwiceItsScale", 240, false, {Doubled}, {2560, 1440}, {1280, 720}},
        {"AtAFractionalScale", 180, true, {{3840, 2160, 2}}, {3840, 2160}, {2560, 1440}},
        // Its units there at 1.5 are more than its pixels.
        {"AtAFractionalScaleBesideAScaleOneOutput",
         180,
         true,
         {{3840, 2160, 1}},
         {5760, 3240},
         {3840, 2160}},
        // An output that tells its units: a fractional scale of 1.5 told as 2.
        {"AtTheScaleToldForAFractionalOne",
         240,
         false,
         {{3840, 2160, 2, false, 2560, 1440}},
         {5120, 2880},
         {2560, 1440}},
        // ... one that tells more units than any display has, taken for its
        // pixels over its scale ...
        {"WithUnitsNotBelieved",
         240,
         false,
         {{1920, 1080, 2, false, 20000, 20000}},
         {1920, 1080},
         {960, 540}},
        // ... or more than twice those, taken for twice.
        {"WithUnitsBeyondTwiceThePixels",
         240,
         false,
         {{1920, 1080, 2, false, 5000, 5000}},
         {3840, 2160},
         {1920, 1080}},
        // Two buffers and the backing copy of 1024 x 768: 9 MiB.
        {"ThatOfTheLargestIntegers", 120, false, {{INT_MAX, INT_MAX, 1}}, {1024, 768}, {1024, 768}},
    }),
    CaseName<BeyondCase>);

// The bound at a window's scale: the outputs' pixels, or their units at
// that scale where those are more; never beyond the kit's windows.
struct AtScaleCase {
  const char* name;
  std::vector<OutputSize> outputs;
  int scale120;
  std::pair<int, int> pixels;
};
void PrintTo(const AtScaleCase& table, std::ostream* out) { *out << table.name; }

class AtScale : public testing::TestWithParam<AtScaleCase> {};

TEST_P(AtScale, IsWhatTheWindowCanNeedThere) {
  const AtScaleCase& atScale = GetParam();
  // The scale is applied after the bound is found, because the bound of the outputs has to serve a
  // window at whatever scale it is given.
  const wayland::PixelBound bound =
      wayland::PixelsAtScale(wayland::BufferBound(atScale.outputs), atScale.scale120);
  EXPECT_EQ(std::make_pair(bound.width, bound.height), atScale.pixels);
}

// sway at 1.5 tells the integer scale 2 and the output's units; at 2 the
// window needs twice its tile.
constexpr OutputSize SwayAt1_5{1024, 768, 2, false, 682, 512};
// Here 1.5 divides evenly: 1920 / 1.5 = 1280 and 1080 / 1.5 = 720. On the smaller output 1024 /
// 1.5 is 682.67, told as 682.
constexpr OutputSize SwayAt1_5On1920{1920, 1080, 2, false, 1280, 720};

// Units that are not told round up: 1025 / 2 gives 513, which at 2 need 1026 pixels. Told units of
// 682 need 1364 pixels at 240, but only 1023 at 180, so there the output's own 1024 are the larger
// and win. An output without a mode is not believed for its told units either. The largest window
// stays at 16384, though 16384 units at 2 would ask for twice that.
INSTANTIATE_TEST_SUITE_P(
    Sizes, AtScale,
    testing::ValuesIn(std::vector<AtScaleCase>{
        {"AScaleOneOutput", {{3840, 2160, 1}}, 120, {3840, 2160}},
        {"ItsOwnIntegerScale", {Doubled}, 240, {2560, 1440}},
        {"UnitsNotToldAreThePixelsOverTheScale", {{1025, 769, 2}}, 240, {1026, 770}},
        {"AFractionalScaleToldAsTwoOn1024", {SwayAt1_5}, 240, {1364, 1024}},
        {"AFractionalScaleToldAsTwoOn1920", {SwayAt1_5On1920}, 240, {2560, 1440}},
        {"AtTheFractionalScaleItself", {SwayAt1_5}, 180, {1024, 768}},
        {"BesideAnOutputOfScaleOne", {{1024, 768, 1}, {1024, 768, 2}}, 240, {2048, 1536}},
        {"ANoughtModeAtTwo", {{0, 0, 2, false, 1366, 1024}}, 240, {1024, 768}},
        {"TheKitsLargestWindow", {{16384, 16384, 1}}, 240, {16384, 16384}},
        {"NoOutputAtTwo", {}, 240, {2048, 1536}},
    }),
    CaseName<AtScaleCase>);

// A tile of sway's at 1.5 (678 x 483 units) drawn at 2, and a floating
// window of 700 x 350 units across outputs of scales 1 and 2: each in
// pixels of twice its units, showing all of them.
struct TileCase {
  const char* name;
  std::vector<OutputSize> outputs;
  std::pair<int, int> units;
  std::pair<int, int> pixels;
};
void PrintTo(const TileCase& table, std::ostream* out) { *out << table.name; }

class Tiles : public testing::TestWithParam<TileCase> {};

// The view must equal the units configured, which shows that nothing was cut off. A bound made of
// the output's pixels alone would fail here: 678 units at 2 are 1356 pixels, more than the 1024
// the output has, but within the 1364 its 682 units need.
TEST_P(Tiles, AreDrawnWholeAtTheScaleTold) {
  const TileCase& tile = GetParam();
  WindowSizes sizes{.scale120 = 240};
  const wayland::SurfaceSize size = wayland::ChosenSize(sizes, tile.units.first, tile.units.second);
  sizes.surfaceWidth = size.width;
  sizes.surfaceHeight = size.height;
  wayland::UpdatePixels(sizes, wayland::BufferBound(tile.outputs));
  EXPECT_EQ(std::make_pair(sizes.width, sizes.height), tile.pixels);
  EXPECT_EQ(std::make_pair(sizes.viewWidth, sizes.viewHeight), tile.units);
}

INSTANTIATE_TEST_SUITE_P(Sizes, Tiles,
                         testing::ValuesIn(std::vector<TileCase>{
                             {"SwayAt1_5On1024", {SwayAt1_5}, {678, 483}, {1356, 966}},
                             {"SwayAt1_5On1920", {SwayAt1_5On1920}, {1276, 691}, {2552, 1382}},
                             {"AcrossScales1And2",
                              {{1024, 768, 1, false, 1024, 768}, {1024, 768, 2, false, 512, 384}},
                              {700, 350},
                              {1400, 700}},
                         }),
                         CaseName<TileCase>);

struct SideCase {
  const char* name;
  int scale120;
  bool throughViewport;
  int units;
  int bound;
  int pixels;     // within the bound
  int viewUnits;  // the surface units they show in
};
void PrintTo(const SideCase& table, std::ostream* out) { *out << table.name; }

// One side at a time, without outputs, so that the rounding at the bound can be seen alone.
class Sides : public testing::TestWithParam<SideCase> {};

TEST_P(Sides, AreBoundInPixels) {
  const SideCase& side = GetParam();
  const WindowSizes sizes{.scale120 = side.scale120, .throughViewport = side.throughViewport};
  EXPECT_EQ(wayland::BoundedSide(sizes, side.units, side.bound),
            std::make_pair(side.pixels, side.viewUnits));
}

INSTANTIATE_TEST_SUITE_P(Sizes, Sides,
                         testing::ValuesIn(std::vector<SideCase>{
                             {"WithinTheBound", 120, false, 800, 1920, 800, 800},
                             {"AtTheBound", 240, false, 960, 1920, 1920, 960},
                             {"UnitsWithinPixelsBeyond", 240, false, 1500, 2000, 2000, 1000},
                             {"WholeUnitsAtAnIntegerScale", 360, false, 1000, 2000, 1998, 666},
                             {"AnyPixelsThroughAViewport", 180, true, 2000, 2560, 2560, 1706},
                             {"HalfAPixelRoundsUp", 180, true, 101, 4096, 152, 101},
                         }),
                         CaseName<SideCase>);

// 100 pixels at 1.5 are 66.67 units, rounded up to 67 so that all the pixels show, and no pixels
// at all still give one unit. Through a viewport the buffer scale stays 1, because the viewport
// does the scaling.
TEST(WaylandSizes, SurfaceUnitsRoundUpAndStayWithinTheKitsWindows) {
  const WindowSizes fractional{.scale120 = 180, .throughViewport = true};
  EXPECT_EQ(wayland::SurfaceUnits(fractional, 100), 67);
  EXPECT_EQ(wayland::SurfaceUnits(fractional, 0), 1);
  EXPECT_EQ(wayland::SurfaceUnits(WindowSizes{}, 2 * MaxWindowPixels), MaxWindowPixels);
  EXPECT_EQ(wayland::BufferScale(fractional), 1);
  EXPECT_EQ(wayland::BufferScale(WindowSizes{.scale120 = 240}), 2);
}

// A configure of a shown window, and whether it settles the window's size.
struct ConfigureCase {
  const char* name;
  int width;  // 0: the window's own
  int height;
  // Whether the scale comes from the fractional scale protocol, in which case the outputs' integer
  // scales do not settle it.
  bool fractional;
  bool scaleTold;
  int scale120;
  std::vector<OutputSize> outputs;
  bool placed;
};
void PrintTo(const ConfigureCase& table, std::ostream* out) { *out << table.name; }

class Configures : public testing::TestWithParam<ConfigureCase> {};

TEST_P(Configures, SettleTheSizeWithBothSidesAndAKnownScale) {
  const ConfigureCase& configure = GetParam();
  WindowSizes sizes{.scale120 = configure.scale120, .surfaceWidth = 640, .surfaceHeight = 480};
  // Called for its effect on sizes, so the returned size is dropped: it records which sides the
  // configure left to the window, and PlacedByConfigure reads that afterwards.
  wayland::ChosenSize(sizes, configure.width, configure.height);
  const bool settled =
      wayland::ScaleSettled(sizes, configure.fractional, configure.scaleTold, configure.outputs);
  EXPECT_EQ(wayland::PlacedByConfigure(sizes, settled), configure.placed);
}

// Outputs of scales 1 and 2 leave the scale open until it is known which one the window is on,
// while with no output at all there is nothing to wait for. A fractional scale is settled only
// once it has been told, even where the one output agrees with the present scale.
INSTANTIATE_TEST_SUITE_P(
    Sizes, Configures,
    testing::ValuesIn(std::vector<ConfigureCase>{
        {"BothSides", 800, 600, false, false, 120, {Landscape}, true},
        {"TheWidthOnly", 800, 0, false, false, 120, {Landscape}, false},
        {"TheHeightOnly", 0, 600, false, false, 120, {Landscape}, false},
        {"NoSide", 0, 0, false, false, 120, {Landscape}, false},
        {"NoOutputKnown", 800, 600, false, false, 120, {}, true},
        {"OutputsOfAnotherScale", 800, 600, false, false, 120, {Landscape, Doubled}, false},
        {"FractionalBeforeItsScaleIsTold", 800, 600, true, false, 120, {Landscape}, false},
        {"FractionalOnceTold", 800, 600, true, true, 180, {Landscape}, true},
    }),
    CaseName<ConfigureCase>);

// A width of 0 keeps the 640 units and marks the width as the window's own. The height is given,
// so it is cut to the kit's largest and marked as the compositor's.
TEST(WaylandSizes, AConfigureKeepsTheSidesItLeavesToTheWindow) {
  WindowSizes sizes{.surfaceWidth = 640, .surfaceHeight = 480};
  const wayland::SurfaceSize size = wayland::ChosenSize(sizes, 0, 3 * MaxWindowPixels);
  EXPECT_EQ(size.width, 640);
  EXPECT_EQ(size.height, MaxWindowPixels);
  EXPECT_TRUE(sizes.ownWidth);
  EXPECT_FALSE(sizes.ownHeight);
}

TEST(WaylandSizes, ANewScaleKeepsTheWindowsOwnPixelsAndTheCompositorsUnits) {
  // The width is the window's own, with 400 pixels to keep; the height belongs to the compositor,
  // so its 300 units are what must stay.
  WindowSizes sizes{
      .surfaceWidth = 400, .surfaceHeight = 300, .ownHeight = false, .keptWidth = 400};
  constexpr wayland::PixelBound bound{4096, 4096};
  // Fills in the pixels at the first scale, so that the change of scale has something to be
  // compared with.
  wayland::UpdatePixels(sizes, bound);
  const auto rescaling = wayland::NewScale(sizes, 240, bound);
  ASSERT_TRUE(rescaling);
  EXPECT_TRUE(rescaling->surfaceChanged);
  EXPECT_TRUE(rescaling->pixelsChanged);
  // The kept 400 pixels take 400 / 2 = 200 units, while the 300 units kept in height now need 600
  // pixels.
  EXPECT_EQ(std::make_pair(sizes.surfaceWidth, sizes.surfaceHeight), std::make_pair(200, 300));
  EXPECT_EQ(std::make_pair(sizes.width, sizes.height), std::make_pair(400, 600));
  // The scale is 240 already, so nothing is returned: a result means that something changed.
  EXPECT_FALSE(wayland::NewScale(sizes, 240, bound));
  // A scale of 100 is far beyond the kit's range and is held at its largest.
  ASSERT_TRUE(wayland::NewScale(sizes, 120 * 100, bound));
  EXPECT_EQ(sizes.scale120, MaxScale120);
}

// A window that chose its size, over scales one after another: at each the
// fewest whole units that show its pixels, so that it comes back to them.
struct RescalesCase {
  const char* name;
  bool throughViewport;
  std::pair<int, int> chosen;  // in pixels
  std::vector<int> scales120;
  std::vector<std::pair<int, int>> pixels;  // after each
};
void PrintTo(const RescalesCase& table, std::ostream* out) { *out << table.name; }

class Rescales : public testing::TestWithParam<RescalesCase> {};

// The same sizes go through all the scales in turn, so rounding that built up from one scale to
// the next would show in the later results.
TEST_P(Rescales, KeepTheSizeTheWindowChose) {
  const RescalesCase& rescales = GetParam();
  constexpr wayland::PixelBound bound{4096, 4096};
  WindowSizes sizes{.throughViewport = rescales.throughViewport};
  // Records the chosen pixels as those to keep; later scales start from them and not from the
  // pixels of the scale before.
  wayland::OpeningSize(sizes, rescales.chosen.first, rescales.chosen.second);
  wayland::UpdatePixels(sizes, bound);
  std::vector<std::pair<int, int>> pixels;
  for (const int scale120 : rescales.scales120) {
    wayland::NewScale(sizes, scale120, bound);
    pixels.emplace_back(sizes.width, sizes.height);
  }
  EXPECT_EQ(pixels, rescales.pixels);
}

// 700 pixels at 1.5 need 466.67 units, so 467, which draw as 700.5 and round to 701; at 2 they are
// 350 units and exactly 700 again. For 351 at 2, 176 units give 352 pixels, but at 3 it is 117
// units and 351. Counted from the 352 before, it would have been 118 units and 354 pixels.
INSTANTIATE_TEST_SUITE_P(Sizes, Rescales,
                         testing::ValuesIn(std::vector<RescalesCase>{
                             {"FractionalAndBack",
                              true,
                              {700, 350},
                              {150, 180, 240, 120},
                              {{700, 350}, {701, 351}, {700, 350}, {700, 350}}},
                             {"ToAndFro",
                              true,
                              {700, 350},
                              {180, 240, 180, 240},
                              {{701, 351}, {700, 350}, {701, 351}, {700, 350}}},
                             {"OddSidesAtIntegerScales",
                              false,
                              {351, 175},
                              {240, 360, 120},
                              {{352, 176}, {351, 177}, {351, 175}}},
                         }),
                         CaseName<RescalesCase>);

// The first configure sets the width to 900 units and the second leaves both sides to the window.
// The width then keeps 900 * 1.5 = 1350 pixels, not the 700 it opened with. The height was never
// taken over, so it returns to 350, although its 234 units at 1.5 draw as 351.
TEST(WaylandSizes, ASideTheCompositorLeavesAgainKeepsThePixelsItHadThen) {
  constexpr wayland::PixelBound bound{4096, 4096};
  WindowSizes sizes{.scale120 = 180, .throughViewport = true};
  wayland::OpeningSize(sizes, 700, 350);
  for (const auto& [width, height] : {std::pair{900, 0}, std::pair{0, 0}}) {
    const wayland::SurfaceSize size = wayland::ChosenSize(sizes, width, height);
    // Stored on each turn, because the second configure gives no width and has to find the 900
    // units of the first.
    sizes.surfaceWidth = size.width;
    sizes.surfaceHeight = size.height;
  }
  wayland::UpdatePixels(sizes, bound);
  wayland::NewScale(sizes, 120, bound);
  EXPECT_EQ(std::make_pair(sizes.width, sizes.height), std::make_pair(1350, 350));
}

}  // namespace
