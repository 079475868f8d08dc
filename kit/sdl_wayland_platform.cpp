// The kit on a Wayland desktop, over SDL2 (classic SDL2 or SDL2 over SDL3).
// What this file handles:
// - screen: SDL's Wayland driver only, never another one SDL might fall back
//   to; PixelsPerCm from the desktop's width in SDL's units, the units the
//   windows are made in, so a window keeps its share of a scaled screen;
// - window surface: SDL's texture-backed one, the only kind Wayland has;
//   sizes come from the surface, which is in pixels whatever SDL's events
//   say;
// - placement: the compositor places the windows, SDL cannot;
// - painting: the area of the backing copy is copied onto the window surface
//   and that area updated;
// - events: exposed, shown, restored (repaint), size changed, moved, close;
// - signals: SDL installs no handlers, so CTRL-C ends the process as usual;
//   the hints the kit relies on override the environment;
// - waiting and a lost compositor: SDL would wait for ever on a dead
//   connection, and libdecor's GTK plugin ends the program with a message of
//   its own when it reads one first, so the kit sleeps on SDL's connection
//   itself and, when the compositor has hung up, ends the program with one
//   line on stderr and exit code 1 before anything reads from it.
#include "kit/sdl_wayland_platform.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <poll.h>
#include <unistd.h>
#include <wayland-client-core.h>

#include <algorithm>
#include <cstdlib>

#include "kit/platform.h"

struct PlatformWindow {
  SDL_Window* window;
};

namespace {

struct WaylandState {
  wl_display* connection = nullptr;  // SDL's, to watch
};

WaylandState& Wayland() {
  static WaylandState* state = new WaylandState;
  return *state;
}

void SetHint(const char* name, const char* value) {
  SDL_SetHintWithPriority(name, value, SDL_HINT_OVERRIDE);
}

std::optional<ScreenRefusal> Start() {
  SetHint(SDL_HINT_VIDEODRIVER, "wayland");
  SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
  SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
  SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "1");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
    return ScreenRefusal{.reason = ScreenRefusal::Reason::NotAnswering,
                         .screenName = std::getenv("WAYLAND_DISPLAY")};
  SDL_StopTextInput();  // the windows take no typing
  return std::nullopt;
}

int ScreenWidthPixels() {
  SDL_DisplayMode mode;
  return SDL_GetDesktopDisplayMode(0, &mode) == 0 ? mode.w : 0;
}

void WatchConnection(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_WAYLAND)
    Wayland().connection = info.info.wl.display;
}

NativeWindow OpenNativeWindow(const std::string& title, const WindowPlacement& placement) {
  SDL_Window* window =
      SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                       placement.width, placement.height, SDL_WINDOW_SHOWN | SDL_WINDOW_RESIZABLE);
  if (!window) return {};
  if (!Wayland().connection) WatchConnection(window);
  return {new PlatformWindow{window}, SDL_GetWindowID(window), placement.width, placement.height};
}

void CloseNativeWindow(PlatformWindow* window) {
  SDL_DestroyWindow(window->window);
  delete window;
}

void Paint(PlatformWindow* window, const Canvas& canvas, PixelRect area) {
  SDL_Surface* screen = SDL_GetWindowSurface(window->window);
  if (!screen) return;
  area = Intersection(
      area, {0, 0, std::min(canvas.Width(), screen->w), std::min(canvas.Height(), screen->h)});
  if (area.IsEmpty()) return;
  SDL_Surface* picture = SDL_CreateRGBSurfaceWithFormatFrom(
      const_cast<std::uint32_t*>(canvas.Pixels()), canvas.Width(), canvas.Height(), 32,
      canvas.Width() * 4, SDL_PIXELFORMAT_RGB888);
  if (!picture) return;
  SDL_Rect rect{area.left, area.top, area.right - area.left, area.bottom - area.top};
  SDL_Rect target = rect;
  SDL_BlitSurface(picture, &rect, screen, &target);
  SDL_FreeSurface(picture);
  SDL_UpdateWindowSurfaceRects(window->window, &rect, 1);
}

void Flush() {}

constexpr PixelRect Everything{0, 0, MaxWindowPixels, MaxWindowPixels};

void Handle(const SDL_WindowEvent& event) {
  const NativeId id = event.windowID;
  PlatformWindow* window = FindPlatformWindow(id);
  if (!window) return;  // a late event of a window already destroyed
  switch (event.event) {
    case SDL_WINDOWEVENT_EXPOSED:
    case SDL_WINDOWEVENT_SHOWN:
      KitWindowEvent({.window = id, .kind = WindowEventKind::Lost, .area = Everything});
      break;
    case SDL_WINDOWEVENT_MINIMIZED:
      KitWindowEvent({id, WindowEventKind::Minimised});
      break;
    case SDL_WINDOWEVENT_RESTORED:
      KitWindowEvent({id, WindowEventKind::Restored});
      KitWindowEvent({.window = id, .kind = WindowEventKind::Lost, .area = Everything});
      break;
    case SDL_WINDOWEVENT_SIZE_CHANGED:
      // The event's size may be in points; the surface's is in pixels. A
      // new surface holds no picture.
      if (SDL_Surface* screen = SDL_GetWindowSurface(window->window)) {
        KitWindowEvent({id, WindowEventKind::Resized, screen->w, screen->h});
        KitWindowEvent({.window = id, .kind = WindowEventKind::Lost, .area = Everything});
      }
      break;
    case SDL_WINDOWEVENT_MOVED:
      KitWindowEvent({id, WindowEventKind::Moved, event.data1, event.data2});
      break;
    case SDL_WINDOWEVENT_CLOSE:
      KitWindowEvent({id, WindowEventKind::CloseAsked});
      break;
    default:
      break;
  }
}

// Whether the compositor has hung up on the connection, without reading
// from it.
bool ConnectionLost(wl_display* connection) {
  pollfd socket{wl_display_get_fd(connection), 0, 0};
  return wl_display_get_error(connection) != 0 ||
         (poll(&socket, 1, 0) > 0 && (socket.revents & (POLLHUP | POLLERR)));
}

bool DispatchEvents(int&) {
  SDL_Event event;
  wl_display* connection = Wayland().connection;
  if (!connection) {
    if (SDL_WaitEvent(&event) && event.type == SDL_WINDOWEVENT) Handle(event.window);
  } else if (!SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT)) {
    // A quarter of a second at most, for what SDL keeps to itself.
    constexpr int WaitMs = 250;
    wl_display_flush(connection);
    pollfd socket{wl_display_get_fd(connection), POLLIN, 0};
    poll(&socket, 1, WaitMs);
    if (ConnectionLost(connection)) ScreenLost();
  }
  while (SDL_PollEvent(&event))
    if (event.type == SDL_WINDOWEVENT) Handle(event.window);
  return true;
}

void Stop() {
  Wayland().connection = nullptr;
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
  SDL_Quit();
}

}  // namespace

const Platform& SdlWaylandPlatform() {
  static constexpr Platform platform{
      .screen = ScreenKind::Wayland,
      .Start = Start,
      .ScreenWidthPixels = ScreenWidthPixels,
      .OpenNativeWindow = OpenNativeWindow,
      .CloseNativeWindow = CloseNativeWindow,
      .Paint = Paint,
      .Flush = Flush,
      .PostQuit = nullptr,
      .DispatchEvents = DispatchEvents,
      .Stop = Stop,
  };
  return platform;
}
