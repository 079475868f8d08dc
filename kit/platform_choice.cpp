// Which backend the kit draws with, chosen here for every system: Win32 on
// Windows, the page in a web build, and on Linux Wayland, then X11, as the
// environment names them (kit/screen_choice.h).
#include "kit/platform.h"

#if defined(_WIN32)
#include "kit/win32_platform.h"
#elif defined(__EMSCRIPTEN__)
#include "kit/web_platform.h"
#else
#include <cstdlib>

#include "kit/screen_choice.h"
#include "kit/wayland_platform.h"
#include "kit/x11_platform.h"
#endif

std::vector<const Platform*> ChoosePlatforms() {
#if defined(_WIN32)
  return {&Win32Platform()};
#elif defined(__EMSCRIPTEN__)
  return {&WebPlatform()};
#else
  std::vector<const Platform*> platforms;
  for (const ScreenChoice screen :
       ScreensToTry(std::getenv("DISPLAY"), std::getenv("WAYLAND_DISPLAY"))) {
    switch (screen) {
      case ScreenChoice::X11:
        platforms.push_back(&X11Platform());
        break;
      case ScreenChoice::Wayland:
        platforms.push_back(&WaylandPlatform());
        break;
    }
  }
  return platforms;
#endif
}
