/*
 * Turns two environment values into an ordered list, testing each for null before reading its
 * first character.
 */
#include "kit/screen_choice.h"

namespace {

bool Names(const char* value) { return value && *value; }

}  // namespace

std::vector<ScreenChoice> ScreensToTry(const char* display, const char* waylandDisplay) {
  std::vector<ScreenChoice> screens;
  if (Names(waylandDisplay)) screens.push_back(ScreenChoice::Wayland);
  if (Names(display)) screens.push_back(ScreenChoice::X11);
  return screens;
}
