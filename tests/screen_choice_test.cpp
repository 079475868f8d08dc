/*
 * Checks which kind of screen is chosen from an X11 display name and a Wayland one. The table's
 * strings go to ChooseScreen as arguments, so the test sets no environment variables.
 */
#include "kit/screen_choice.h"

#include <gtest/gtest.h>

namespace {

struct Environment {
  const char* name;
  // Null stands for an unset variable, "" for one set but empty. Both name no screen: "" beside
  // wayland-0 gives Wayland.
  const char* display;
  const char* waylandDisplay;
  ScreenChoice expected;
};

class ChooseScreenFrom : public testing::TestWithParam<Environment> {};

TEST_P(ChooseScreenFrom, TheEnvironment) {
  const Environment& environment = GetParam();
  EXPECT_EQ(ChooseScreen(environment.display, environment.waylandDisplay), environment.expected);
}

// A Wayland desktop with Xwayland names both: X11 keeps the placement.
INSTANTIATE_TEST_SUITE_P(
    Screens, ChooseScreenFrom,
    testing::Values(Environment{"X11Only", ":0", nullptr, ScreenChoice::X11},
                    Environment{"WaylandOnly", nullptr, "wayland-0", ScreenChoice::Wayland},
                    Environment{"BothNamed", ":0", "wayland-0", ScreenChoice::X11},
                    Environment{"EmptyDisplay", "", "wayland-0", ScreenChoice::Wayland},
                    Environment{"BothEmpty", "", "", ScreenChoice::None},
                    Environment{"NeitherSet", nullptr, nullptr, ScreenChoice::None}),
    [](const testing::TestParamInfo<Environment>& info) { return info.param.name; });

}  // namespace
