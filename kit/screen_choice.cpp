/*
 * Picks the kind of screen from two names, preferring X11 when both are given; null and empty
 * count as not given.
 */
#include "kit/screen_choice.h"

namespace {

bool Names(const char* value) { return value && *value; }

}  // namespace

ScreenChoice ChooseScreen(const char* display, const char* waylandDisplay) {
  if (Names(display)) return ScreenChoice::X11;
  if (Names(waylandDisplay)) return ScreenChoice::Wayland;
  return ScreenChoice::None;
}
