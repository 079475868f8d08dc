/*
 * Gives ScreensToTry the two display names as plain arguments and compares the whole list it
 * returns, so the order of the screens counts as well as which ones are there. The names come from
 * a table and not from the real environment, so the outcome does not depend on the desktop the
 * tests run on.
 */
#include "kit/screen_choice.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct Environment {
  const char* name;
  // Null stands for a variable that is not set, as getenv reports it.
  const char* display;
  const char* waylandDisplay;
  // In the order to be tried; an empty list means there is no screen to try.
  std::vector<ScreenChoice> expected;
};

class ScreensToTryFrom : public testing::TestWithParam<Environment> {};

TEST_P(ScreensToTryFrom, TheEnvironment) {
  const Environment& environment = GetParam();
  EXPECT_EQ(ScreensToTry(environment.display, environment.waylandDisplay), environment.expected);
}

// A Wayland desktop with Xwayland names both: Wayland first, X11 where the
// compositor refuses.
INSTANTIATE_TEST_SUITE_P(
    Screens, ScreensToTryFrom,
    testing::Values(Environment{"X11Only", ":0", nullptr, {ScreenChoice::X11}},
                    Environment{"WaylandOnly", nullptr, "wayland-0", {ScreenChoice::Wayland}},
                    Environment{
                        "BothNamed", ":0", "wayland-0", {ScreenChoice::Wayland, ScreenChoice::X11}},
                    Environment{"EmptyDisplay", "", "wayland-0", {ScreenChoice::Wayland}},
                    Environment{"EmptyWaylandDisplay", ":0", "", {ScreenChoice::X11}},
                    Environment{"BothEmpty", "", "", {}},
                    Environment{"NeitherSet", nullptr, nullptr, {}}),
    [](const testing::TestParamInfo<Environment>& info) { return info.param.name; });

}  // namespace
