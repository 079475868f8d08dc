// Which screens a Linux program may draw on, from the environment it was
// given, and the order to try them in.
#pragma once

#include <vector>

enum class ScreenChoice { X11, Wayland };

// Wayland first where WAYLAND_DISPLAY names a compositor: a Wayland desktop
// that runs Xwayland names both, and only its own clients are drawn at the
// output's scale, sharp. Then X11 where DISPLAY names a screen, tried too
// where the compositor refuses. Unset and empty names name nothing; none
// named, none to try.
std::vector<ScreenChoice> ScreensToTry(const char* display, const char* waylandDisplay);
