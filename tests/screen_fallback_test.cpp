// The screens a program's kit starts on, tried in order over null backends
// that answer or refuse: the first that answers is used, the others are
// left alone, and where each refuses one line names every screen tried.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "kit/ezwin.h"
#include "kit/null_platform.h"

namespace {

std::vector<ScreenKind> started;
std::vector<ScreenKind> stopped;

template <ScreenKind Screen, bool Answers>
std::optional<ScreenRefusal> StartScreen() {
  started.push_back(Screen);
  if (Answers) return std::nullopt;
  return ScreenRefusal{.reason = ScreenRefusal::Reason::NotAnswering,
                       .screenName = Screen == ScreenKind::X11 ? ":7" : "wayland-7"};
}

template <ScreenKind Screen>
void StopScreen() {
  stopped.push_back(Screen);
}

// A null backend that names itself as that screen, and answers or not.
template <ScreenKind Screen, bool Answers>
const Platform* Backend() {
  static const Platform platform = [] {
    Platform backend = NullPlatform();
    backend.screen = Screen;
    backend.Start = StartScreen<Screen, Answers>;
    backend.Stop = StopScreen<Screen>;
    return backend;
  }();
  return &platform;
}

const Platform* const WaylandAnswers = Backend<ScreenKind::Wayland, true>();
const Platform* const WaylandRefuses = Backend<ScreenKind::Wayland, false>();
const Platform* const X11Answers = Backend<ScreenKind::X11, true>();
const Platform* const X11Refuses = Backend<ScreenKind::X11, false>();

const std::string Opening = "impossibile aprire le finestre: ";
const std::string WaylandSilent = "il desktop Wayland indicato da WAYLAND_DISPLAY non risponde";
const std::string X11Silent = "lo schermo X11 \":7\" non risponde";

struct FallbackCase {
  const char* name;
  std::vector<const Platform*> platforms;
  std::vector<ScreenKind> started;
  std::optional<ScreenKind> used;  // none: the kit is not prepared
  std::string problem;
};

class StartingOnTheFirstThatAnswers : public testing::TestWithParam<FallbackCase> {
 protected:
  void SetUp() override {
    started.clear();
    stopped.clear();
    TheNullScreen() = NullScreen{};
  }
  void TearDown() override { ShutDownKit(); }
};

TEST_P(StartingOnTheFirstThatAnswers, TriesTheScreensInOrder) {
  const FallbackCase& given = GetParam();
  std::string problem;
  EXPECT_EQ(PrepareKitOnFirstOf(given.platforms, problem), given.used.has_value());
  EXPECT_EQ(problem, given.problem);
  EXPECT_EQ(started, given.started);
  ShutDownKit();
  // Only the screen in use is let go of by the kit: one that refused has
  // let go of itself.
  EXPECT_EQ(stopped, given.used ? std::vector{*given.used} : std::vector<ScreenKind>{});
}

INSTANTIATE_TEST_SUITE_P(
    Screens, StartingOnTheFirstThatAnswers,
    testing::Values(
        FallbackCase{"WaylandAnswering",
                     {WaylandAnswers, X11Answers},
                     {ScreenKind::Wayland},
                     ScreenKind::Wayland,
                     ""},
        FallbackCase{"WaylandRefusingFallsBackToX11",
                     {WaylandRefuses, X11Answers},
                     {ScreenKind::Wayland, ScreenKind::X11},
                     ScreenKind::X11,
                     ""},
        FallbackCase{"BothRefusingAreNamedInTurn",
                     {WaylandRefuses, X11Refuses},
                     {ScreenKind::Wayland, ScreenKind::X11},
                     std::nullopt,
                     Opening + WaylandSilent + "; " + X11Silent},
        FallbackCase{"TheOnlyOneRefusing",
                     {X11Refuses},
                     {ScreenKind::X11},
                     std::nullopt,
                     Opening + X11Silent},
        FallbackCase{"NoneNamed",
                     {},
                     {},
                     std::nullopt,
                     "impossibile aprire le finestre: serve un desktop X11 o Wayland in funzione "
                     "(DISPLAY o WAYLAND_DISPLAY non indica nessuno schermo)"}),
    [](const testing::TestParamInfo<FallbackCase>& info) { return info.param.name; });

}  // namespace
