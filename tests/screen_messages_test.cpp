// The words a user reads when the windows cannot open or the screen goes
// wrong: each screen named as the user set it, and none by an empty name.
#include "kit/screen_messages.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Reason = ScreenRefusal::Reason;

struct MessageCase {
  const char* name;
  // Already the finished message: RefusalText or FaultText runs while the table is built, before
  // the test body, which only compares two strings.
  std::string text;
  std::string expected;
};

// The two functions end their text differently: what RefusalText returns has no line break, while
// what FaultText returns ends in one, so the expected strings of the fault cases carry the "\n"
// themselves.
std::vector<MessageCase> MessageCases() {
  // Common to the refusals and to a window that is not shown. The case for lack of memory spells
  // out its whole text, since that message begins with other words.
  const std::string opening = "impossibile aprire le finestre: ";
  return {
      {"AnX11ScreenNotAnsweringIsNamed",
       RefusalText({{ScreenKind::X11, {.reason = Reason::NotAnswering, .screenName = ":7"}}}),
       opening + "lo schermo X11 \":7\" non risponde"},
      {"AnX11ScreenLackingIsNamed",
       RefusalText({{ScreenKind::X11,
                     {.reason = Reason::Lacking, .screenName = ":0", .lacking = "MIT-SHM"}}}),
       opening + "lo schermo X11 \":0\" non offre MIT-SHM"},
      {"AWaylandDesktopIsNamedByItsVariable",
       RefusalText({{ScreenKind::Wayland, {.reason = Reason::NotAnswering, .screenName = "w-1"}}}),
       opening + "il desktop Wayland indicato da WAYLAND_DISPLAY non risponde"},
      // Each screen tried, in the order tried, on one line.
      {"BothScreensTriedAreNamedInTurn",
       RefusalText({{ScreenKind::Wayland, {.reason = Reason::Lacking, .lacking = "wl_shm"}},
                    {ScreenKind::X11,
                     {.reason = Reason::NoTrueColour,
                      .screenName = ":7",
                      .depth = 8,
                      .visualClass = "PseudoColor"}}}),
       opening +
           "il desktop Wayland indicato da WAYLAND_DISPLAY non offre wl_shm; lo schermo X11 non "
           "permette di disegnare: il suo visual e' PseudoColor a 8 bit, servono colori "
           "TrueColor a 15, 16, 24 o 30 bit"},
      {"AnX11WindowNotShownNamesNoEmptyScreen",
       FaultText(ScreenKind::X11, ScreenFault::WindowNotShown),
       opening + "lo schermo X11 non mostra la finestra\n"},
      {"AWaylandWindowNotShown", FaultText(ScreenKind::Wayland, ScreenFault::WindowNotShown),
       opening + "il desktop Wayland indicato da WAYLAND_DISPLAY non mostra la finestra\n"},
      {"NoMemoryOnAnyScreen", FaultText(ScreenKind::X11, ScreenFault::NoMemory),
       "impossibile continuare: manca la memoria per il disegno della finestra\n"},
  };
}

class ScreenMessages : public testing::TestWithParam<MessageCase> {};

// The whole text is compared, so a changed separator between two screens, a changed order or a
// lost final line break fails as surely as a wrong word.
TEST_P(ScreenMessages, SayWhatWentWrongOnWhichScreen) {
  EXPECT_EQ(GetParam().text, GetParam().expected);
}

// The generator below turns each case's name into part of the test's name, so a new case needs a
// name of its own, made of letters, digits or underscores only, as GoogleTest demands.
INSTANTIATE_TEST_SUITE_P(Texts, ScreenMessages, testing::ValuesIn(MessageCases()),
                         [](const testing::TestParamInfo<MessageCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
