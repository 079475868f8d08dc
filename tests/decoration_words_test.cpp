// What the kit leaves out of the words libdecor's plugins write while
// libdecor starts: GTK's critical lines about a compositor with no seat,
// each with GLib's empty line before it, and nothing else.
#include "kit/decoration_words.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Each case pairs an error text with what must remain of it; one parameterised test filters the
// text and compares the whole result, so a missed complaint and a lost newline both fail.
struct Case {
  const char* name;
  std::string errors;
  std::string kept;
};

constexpr const char* NoSeat =
    "(vorlant-series:29196): Gdk-CRITICAL **: 02:59:06.975: gdk_seat_get_keyboard: assertion "
    "'GDK_IS_SEAT (seat)' failed\n";
// Shares the program, time and Gdk-CRITICAL prefix with NoSeat, so a filter matching on the prefix
// alone fails AnotherCriticalStays.
constexpr const char* OtherCritical =
    "(vorlant-series:29196): Gdk-CRITICAL **: 02:59:06.975: gdk_window_show: assertion "
    "'GDK_IS_WINDOW (window)' failed\n";

// In AfterAnotherLine the second newline is the complaint's empty line and goes, while the first
// ends the libdecor line and stays. RightAfterAnotherLine has only that first newline, which must
// survive.
const Case Cases[] = {
    {"AloneWithItsEmptyLine", std::string("\n") + NoSeat, ""},
    {"AtTheStart", NoSeat, ""},
    {"AfterAnotherLine", std::string("libdecor: a line\n\n") + NoSeat, "libdecor: a line\n"},
    {"RightAfterAnotherLine", std::string("libdecor: a line\n") + NoSeat, "libdecor: a line\n"},
    {"BeforeAnotherLine", std::string("\n") + NoSeat + "a line\n", "a line\n"},
    {"Twice", std::string("\n") + NoSeat + "\n" + NoSeat, ""},
    {"AnotherCriticalStays", std::string("\n") + OtherCritical, std::string("\n") + OtherCritical},
    {"NotGtksCriticalStays", "a word about 'GDK_IS_SEAT (seat)' failed\n",
     "a word about 'GDK_IS_SEAT (seat)' failed\n"},
    {"UnfinishedStays", "(p:1): Gdk-CRITICAL **: t: assertion 'GDK_IS_SEAT (seat)' failed",
     "(p:1): Gdk-CRITICAL **: t: assertion 'GDK_IS_SEAT (seat)' failed"},
    {"Nothing", "", ""},
};

class NoSeatComplaints : public testing::TestWithParam<Case> {};

TEST_P(NoSeatComplaints, AreLeftOutAndNothingElse) {
  EXPECT_EQ(wayland::WithoutNoSeatComplaints(GetParam().errors), GetParam().kept);
}

// GoogleTest needs these names unique within the suite and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Words, NoSeatComplaints, testing::ValuesIn(Cases),
                         [](const testing::TestParamInfo<Case>& info) { return info.param.name; });

}  // namespace
