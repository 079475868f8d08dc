// Which backend the kit draws with, chosen here for every system: Win32 on
// Windows, the page in a web build, and on Linux X11 or Wayland as the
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

const Platform* ChoosePlatform() {
#if defined(_WIN32)
  return &Win32Platform();
#elif defined(__EMSCRIPTEN__)
  return &WebPlatform();
#else
  switch (ChooseScreen(std::getenv("DISPLAY"), std::getenv("WAYLAND_DISPLAY"))) {
    case ScreenChoice::X11:
      return &X11Platform();
    case ScreenChoice::Wayland:
      return &WaylandPlatform();
    case ScreenChoice::None:
      break;
  }
  return nullptr;
#endif
}
