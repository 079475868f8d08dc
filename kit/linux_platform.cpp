// On Linux the kit draws on X11 through Xlib, and on a Wayland desktop with
// no X server through wayland-client and libdecor.
#include <cstdlib>

#include "kit/platform.h"
#include "kit/screen_choice.h"
#include "kit/wayland_platform.h"
#include "kit/x11_platform.h"

const Platform* ChoosePlatform() {
  switch (ChooseScreen(std::getenv("DISPLAY"), std::getenv("WAYLAND_DISPLAY"))) {
    case ScreenChoice::X11:
      return &X11Platform();
    case ScreenChoice::Wayland:
      return &WaylandPlatform();
    case ScreenChoice::None:
      break;
  }
  return nullptr;
}
