// The words a user reads when the kit cannot reach the screen or loses it,
// for every platform in one place.
#pragma once

#include <string>
#include <vector>

#include "kit/platform.h"

// No screen is named at all (no DISPLAY, no WAYLAND_DISPLAY).
std::string NoScreenText();
struct ScreenTried {
  ScreenKind screen;
  ScreenRefusal refusal;
};
// Why the windows cannot open on any of the screens tried, in the order
// they were tried: one line, each screen's reason after the last one's.
std::string RefusalText(const std::vector<ScreenTried>& tried);
// The one line, with its line end, for a connection that broke.
const char* LostText(ScreenKind screen);
// The one line, with its line end, for a screen the kit cannot go on with.
std::string FaultText(ScreenKind screen, ScreenFault fault);
