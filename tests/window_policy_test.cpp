// What the kit's shared code makes of a backend's events, driven through
// the null backend: which areas are painted again, what size the plot is
// laid out in, and when the run ends.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <utility>
#include <vector>

#include "kit/ezwin.h"
#include "kit/kit_clock.h"
#include "kit/null_platform.h"

namespace {

using Kind = WindowEventKind;
using Script = std::vector<std::vector<NullEvent>>;

constexpr PixelRect Series{0, 0, 700, 350};  // 20 x 10 cm at 35 pixels a centimetre

// The kit's clock in the tests: it stands still until a test moves it.
KitClock::time_point fakeTime;
KitClock::time_point FakeTime() { return fakeTime; }

// The kit on a fresh null screen, with the clock standing still, and two
// windows of the histogram's sizes (window 1: 20 x 10 cm, window 2:
// 10 x 10 cm) as a program has them.
class OnTheNullScreen : public testing::Test {
 protected:
  void SetUp() override {
    fakeTime = {};
    KitClockNow = FakeTime;
    TheNullScreen() = NullScreen{};
    std::string problem;
    ASSERT_TRUE(PrepareKitOn(NullPlatform(), problem)) << problem;
    ASSERT_EQ(PixelsPerCm, 35);
  }
  void TearDown() override {
    ShutDownKit();
    KitClockNow = KitClock::now;
  }

  // Opens the first `count` windows; what follows is what the events give.
  void Open(int count) {
    if (count >= 1) first.Open();
    if (count >= 2) second.Open();
    TheNullScreen().paints.clear();
  }

  SimpleWindow first{"Plot Dati", 20, 10, {3, 3}};
  SimpleWindow second{"Plot Dati", 10, 10, {3, 3}};
};

struct PolicyCase {
  const char* name;
  int windows;
  Script script;
  std::vector<NullPaint> paints;
  int exitCode;
  std::size_t batchesLeft = 0;  // of the script, when the run has ended
};

std::vector<NullEvent> Moves(int count) {
  std::vector<NullEvent> events;
  for (int i = 0; i < count; ++i) {
    events.push_back({1, Kind::Moved, 105 + i, 125});
    events.push_back({1, Kind::Resized, 700, 350});  // X11 tells the size with every move
  }
  return events;
}

std::vector<PolicyCase> PolicyCases() {
  const NullEvent closeFirst{1, Kind::CloseAsked}, closeSecond{2, Kind::CloseAsked};
  return {
      {"TwentyMovesRepaintNothing", 1, {Moves(20), {closeFirst}}, {}, 0},
      {"ALostAreaIsPaintedAlone",
       1,
       {{{.window = 1, .kind = Kind::Lost, .area = {10, 20, 30, 40}}}, {closeFirst}},
       {{1, {10, 20, 30, 40}}},
       0},
      {"GrowingPaintsWhatTheSystemLost",
       1,
       {{{1, Kind::Resized, 900, 450}, {.window = 1, .kind = Kind::Lost, .area = {0, 0, 900, 450}}},
        {closeFirst}},
       {{1, {0, 0, 900, 450}}},
       0},
      {"ShrinkingAndGrowingAgainRepaintsOnlyTheLostArea",
       1,
       {{{1, Kind::Resized, 400, 200}},
        {{1, Kind::Resized, 700, 350},
         {.window = 1, .kind = Kind::Lost, .area = {400, 0, 700, 350}}},
        {closeFirst}},
       {{1, {400, 0, 700, 350}}},
       0},
      {"ALostAreaBeyondThePictureIsCut",
       1,
       {{{.window = 1, .kind = Kind::Lost, .area = {600, 300, 5000, 5000}}}, {closeFirst}},
       {{1, {600, 300, 700, 350}}},
       0},
      {"LateEventsAfterACloseAreIgnored",
       2,
       {{closeSecond},
        {{2, Kind::Resized, 100, 100}, {.window = 2, .kind = Kind::Lost, .area = Series}},
        {closeFirst}},
       {},
       0},
      {"ClosingOneOfTwoKeepsTheRunGoing",
       2,
       {{closeFirst}, {{.window = 2, .kind = Kind::Lost, .area = {0, 0, 5, 5}}}, {closeSecond}},
       {{2, {0, 0, 5, 5}}},
       0},
      {"TheLastCloseEndsTheRunBeforeLaterEvents",
       1,
       {{closeFirst}, {{.window = 1, .kind = Kind::Lost, .area = Series}}},
       {},
       0,
       1},
      {"ARunWithoutAWindowEndsAtOnce", 0, {{closeFirst}}, {}, 0, 1},
      {"WindowsStillOpenKeepTheRunGoing", 1, {Moves(1)}, {}, NullScriptEnded},
  };
}

class WindowPolicy : public OnTheNullScreen, public testing::WithParamInterface<PolicyCase> {};

TEST_P(WindowPolicy, PaintsOnlyWhatWasLostAndEndsAfterTheLastClose) {
  const PolicyCase& policy = GetParam();
  Open(policy.windows);
  TheNullScreen().script = policy.script;
  EXPECT_EQ(RunEventLoop(), policy.exitCode);
  EXPECT_EQ(TheNullScreen().paints, policy.paints);
  EXPECT_EQ(TheNullScreen().script.size(), policy.batchesLeft);
}

INSTANTIATE_TEST_SUITE_P(Scripts, WindowPolicy, testing::ValuesIn(PolicyCases()),
                         [](const testing::TestParamInfo<PolicyCase>& info) {
                           return std::string(info.param.name);
                         });

TEST_F(OnTheNullScreen, ThePlotIsLaidOutInTheSizeTheSystemGave) {
  TheNullScreen().givenSize = {{1020, 724}};  // a tiling window manager's
  first.Open();
  EXPECT_FLOAT_EQ(first.GetWidth(), 1020.0f / 35);
  EXPECT_FLOAT_EQ(first.GetHeight(), 724.0f / 35);
  ASSERT_NE(first.BackingCopy(), nullptr);
  EXPECT_EQ(first.BackingCopy()->Width(), 1020);
}

// What the system tells of a window before it has settled it (a tile) is
// what the plot is laid out in; what follows is the event loop's.
TEST_F(OnTheNullScreen, TheSizeGivenUntilTheWindowIsSettledIsTheLayouts) {
  TheNullScreen().settlesLater = true;
  TheNullScreen().script = {
      {{1, Kind::Resized, 1020, 724}}, {{1, Kind::Settled}}, {{1, Kind::Resized, 350, 175}}};
  first.Open();
  EXPECT_FLOAT_EQ(first.GetWidth(), 1020.0f / 35);
  EXPECT_FLOAT_EQ(first.GetHeight(), 724.0f / 35);
  EXPECT_EQ(TheNullScreen().script.size(), 1u);
}

TEST_F(OnTheNullScreen, ACloseAskedWhileAWindowOpensWaitsForTheEventLoop) {
  TheNullScreen().settlesLater = true;
  TheNullScreen().script = {{{1, Kind::CloseAsked}, {1, Kind::Settled}}};
  first.Open();
  EXPECT_TRUE(first.IsOpen());
  EXPECT_EQ(RunEventLoop(), 0);
  EXPECT_FALSE(first.IsOpen());
}

// A window manager that gives a new window a size of its own, on either
// side, tiles: the older windows' new sizes are awaited while it opens, so
// that their plots are laid out in them. One that gives the size asked for
// resizes nothing, and nothing is awaited.
struct TileCase {
  const char* name;
  std::pair<int, int> given;  // to the second window, which asks for 350 x 350
  bool othersAwaited;
};

class ANewWindow : public OnTheNullScreen, public testing::WithParamInterface<TileCase> {};

TEST_P(ANewWindow, WaitsForTheOtherWindowsNewSizesWhereTheSystemSizedIt) {
  first.Open();
  TheNullScreen().givenSize = GetParam().given;
  TheNullScreen().settlesLater = true;
  TheNullScreen().script = {{{2, Kind::Settled}}, {{1, Kind::Resized, 508, 739}}};
  second.Open();
  const bool awaited = GetParam().othersAwaited;
  EXPECT_FLOAT_EQ(first.GetWidth(), awaited ? 508.0f / 35 : 20);
  EXPECT_EQ(TheNullScreen().script.size(), awaited ? 0u : 1u);
}

INSTANTIATE_TEST_SUITE_P(Sizes, ANewWindow,
                         testing::Values(TileCase{"BothSides", {508, 739}, true},
                                         TileCase{"TheWidthOnly", {508, 350}, true},
                                         TileCase{"TheHeightOnly", {350, 739}, true},
                                         TileCase{"TheSizeAskedFor", {350, 350}, false}),
                         [](const testing::TestParamInfo<TileCase>& info) {
                           return std::string(info.param.name);
                         });

// A backend may keep the canvas of a paint until the window is closed
// (an address sanitizer's build sees a read of a freed one).
TEST_F(OnTheNullScreen, ThePaintedCanvasOutlivesTheWindowsClose) {
  Open(2);
  RectangleFigure(first, 10, 5, Red, 1, 1).Draw();
  ShowPendingDrawing();
  TheNullScreen().script = {{{2, Kind::CloseAsked}}, {{1, Kind::CloseAsked}}};
  EXPECT_EQ(RunEventLoop(), 0);
  EXPECT_EQ(TheNullScreen().canvasWidthsAtClose, (std::vector{0, 700}));
}

TEST_F(OnTheNullScreen, ASizeWhileMinimisedIsNotRecorded) {
  Open(1);
  TheNullScreen().script = {{{1, Kind::Minimised}, {1, Kind::Resized, 160, 28}},
                            {{1, Kind::Restored}}};
  EXPECT_EQ(RunEventLoop(), NullScriptEnded);
  EXPECT_FLOAT_EQ(first.GetWidth(), 20);
  EXPECT_FLOAT_EQ(first.GetHeight(), 10);
  // Restored, the window's sizes count again.
  TheNullScreen().script = {{{1, Kind::Resized, 350, 210}}};
  EXPECT_EQ(RunEventLoop(), NullScriptEnded);
  EXPECT_FLOAT_EQ(first.GetWidth(), 10);
  EXPECT_FLOAT_EQ(first.GetHeight(), 6);
}

// A size comes alone where the system loses nothing (a tile made smaller).
TEST_F(OnTheNullScreen, ASizeAloneIsRecorded) {
  Open(1);
  TheNullScreen().script = {{{1, Kind::Resized, 508, 739}}};
  EXPECT_EQ(RunEventLoop(), NullScriptEnded);
  EXPECT_FLOAT_EQ(first.GetWidth(), 508.0f / 35);
  EXPECT_FLOAT_EQ(first.GetHeight(), 739.0f / 35);
  EXPECT_TRUE(TheNullScreen().paints.empty());
}

TEST_F(OnTheNullScreen, ANewSizeIsTheLayoutsAndThePictureIsKept) {
  Open(1);
  RectangleFigure(first, 19, 9, Red, 0.5f, 0.5f).Draw();  // near the bottom-right corner
  TheNullScreen().script = {{{1, Kind::Resized, 350, 175}}, {{1, Kind::Resized, 700, 350}}};
  RunEventLoop();
  EXPECT_FLOAT_EQ(first.GetWidth(), 20);
  EXPECT_EQ(first.BackingCopy()->PixelAt(665, 315), PaletteRgb(Red));
}

// A dot drawn every millisecond: what is drawn is pushed every 10 ms, the
// dots since the last push merged into one paint.
TEST_F(OnTheNullScreen, ABurstOfDotsIsPushedInAFewPaints) {
  Open(1);  // opening counts as a push
  for (int dot = 1; dot <= 100; ++dot) {
    fakeTime += std::chrono::milliseconds(1);
    RectangleFigure(first, 0.5f + dot * 0.1f, 5, Red, 0.1f, 0.1f).Draw();
    ASSERT_EQ(TheNullScreen().paints.size(), dot / 10u) << "after dot " << dot;
  }
  // Each paint takes the ten dots since the last, 0.1 cm wide side by side:
  // 1 cm on from where the last one ended.
  int left = TheNullScreen().paints.front().area.left;
  for (const NullPaint& paint : TheNullScreen().paints) {
    EXPECT_EQ(paint.area.left, left);
    EXPECT_EQ(paint.area.right, left + 35);
    left = paint.area.right;
  }
  ShowPendingDrawing();
  EXPECT_EQ(TheNullScreen().paints.size(), 10u);  // nothing was left to push
}

// The kit on a null screen that shows only while the program waits, as a
// page does; shut down however a test ends.
class OnAPage : public testing::Test {
 protected:
  void SetUp() override {
    static Platform page = NullPlatform();
    page.showsOnlyWhileWaiting = true;
    TheNullScreen() = NullScreen{};
    std::string problem;
    ASSERT_TRUE(PrepareKitOn(page, problem)) << problem;
  }
  void TearDown() override { ShutDownKit(); }
};

// A page draws between its tasks only: nothing is pushed while the program
// draws, and the whole drawing goes in one paint before it waits.
TEST_F(OnAPage, TheDrawingIsPushedOnceBeforeTheWait) {
  SimpleWindow window{"Plot Dati", 20, 10, {3, 3}};
  window.Open();
  TheNullScreen().paints.clear();
  for (int i = 0; i < 1000; ++i)
    RectangleFigure(window, 0.5f + i % 190 * 0.1f, 5, Red, 0.1f, 0.1f).Draw();
  EXPECT_TRUE(TheNullScreen().paints.empty());
  EXPECT_EQ(RunEventLoop(), NullScriptEnded);
  ASSERT_EQ(TheNullScreen().paints.size(), 1u);
  const PixelRect pushed = TheNullScreen().paints[0].area;
  EXPECT_GT(pushed.right - pushed.left, 18 * 35);  // every dot, from 0.5 to 19.4 cm
}

}  // namespace
