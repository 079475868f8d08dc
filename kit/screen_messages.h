// The words a user reads when the kit cannot reach the screen or loses it,
// for every platform in one place.
#pragma once

#include <string>

#include "kit/platform.h"

// No screen is named at all (no DISPLAY, no WAYLAND_DISPLAY).
std::string NoScreenText();
// Why the windows cannot open on the screen the backend was pointed at.
std::string RefusalText(ScreenKind screen, const ScreenRefusal& refusal);
// The one line, with its line end, for a connection that broke.
const char* LostText(ScreenKind screen);
// The one line, with its line end, for a screen the kit cannot go on with.
std::string FaultText(ScreenKind screen, ScreenFault fault);
