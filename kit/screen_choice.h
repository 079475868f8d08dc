// Which screen a Linux program draws on, from the environment it was given.
#pragma once

enum class ScreenChoice { X11, Wayland, None };

// X11 whenever DISPLAY names a screen, also on a Wayland desktop that runs
// Xwayland: there the windows are placed where they ask to be. Wayland when
// only WAYLAND_DISPLAY names one. Unset and empty names name nothing.
ScreenChoice ChooseScreen(const char* display, const char* waylandDisplay);
