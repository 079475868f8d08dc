// The kit on a Wayland desktop, over wayland-client and xdg-shell, with
// libdecor for the frames a compositor leaves to its clients. What the
// backend handles:
// - screen: the compositor WAYLAND_DISPLAY names, answering within 5 s (one
//   that hangs up is refused at once); it must offer wl_compositor, wl_shm
//   and xdg_wm_base (a refusal names what it lacks), and xdg-decoration
//   where libdecor cannot start, and needs no wl_seat (a headless
//   compositor has none); the screen's width is the first output's current
//   mode, in the output's own pixels whatever its scale, as its user sees
//   it (a quarter turn the other way round). A mode of 0 pixels or with a
//   side longer than any display's (16384), or no output at all, is taken
//   for a usual screen of 1024 x 768 pixels;
// - windows, app id "vorlant", of two kinds with the same surface and
//   buffers. Where the compositor offers xdg-decoration (sway, cage, KDE),
//   an xdg toplevel of the kit's own that asks for server-side decorations:
//   the compositor draws the title bar (sway, KDE). The kit answers the
//   compositor's pings, and destroys the decoration before the toplevel, as
//   the protocol wants; libdecor 0.1 does not, and a compositor may end the
//   program for it. Where xdg-decoration is not offered (weston, GNOME), or
//   the compositor answers the first window's toplevel that the client
//   decorates (cage, a KDE without a decoration theme), a libdecor frame,
//   whose plugin draws a title bar with a close button; the kit's toplevel
//   then gives way to it before it shows anything, and every later window
//   is libdecor's. libdecor is started only then, and where no plugin of
//   its loads, one line on standard error says what the windows lack (with
//   xdg-decoration, the kit's toplevels then stay, bare). With
//   xdg-decoration, a closed window's libdecor frame is hidden and kept
//   until the connection ends, as libdecor 0.1 would destroy its toplevel
//   before the decoration;
// - opening: the first configure gives the size; nothing shows before it,
//   and a compositor that sends none within 5 s ends the run. The window is
//   settled (the kit's Settled) once the compositor has put it on an output
//   (wl_surface.enter) or, after its first buffer, configured both its
//   sides (cage tells no output): a tiling compositor's tile comes then,
//   after as many round trips as it takes (sway sends a new window's first
//   frame before it); how long the kit waits for that is the shared code's;
// - sizes: the kit's are pixels; a surface is that divided by its scale.
//   The scale is the compositor's preferred fractional one where it offers
//   wp_fractional_scale_v1 with wp_viewporter (the buffer in the output's own
//   pixels, the viewport the surface's size), else the largest integer scale
//   of the outputs the window is on (the first output's until it is on one),
//   followed at every change (a side of the window's own keeps the pixels it
//   opened with, in the fewest whole units that show them, whatever scales
//   came between); a window's buffers are never wider than the
//   widest output nor higher than the highest, as their users see them,
//   whatever size the compositor configures;
// - placement: the compositor's; the kit's x and y are not used;
// - painting: two shm buffers per window, their memory allocated when they
//   are made (memory that cannot be had ends the run with one line, never a
//   SIGBUS later); an area goes into one the compositor has released, with
//   whatever was painted since that buffer was last brought up to date, and
//   is damaged, attached and committed. With both held, the releases already
//   sent are read without waiting; failing that, the area shows when the
//   next release comes;
// - events: a configure is acknowledged and committed at once (a new size
//   in buffers of that size only where it must be kept exactly, maximized or
//   full screen; then Resized, and Lost for the whole area); a new scale is
//   shown in new buffers at once; the compositor's close or the close
//   button's. They reach the kit after the dispatch, when libdecor is done
//   with a frame the kit may close; a close during a window's opening
//   reaches it once the window is open;
// - waiting: poll() on the connection, with the kit's timeout; no thread;
// - signals: none of the kit's; libwayland sends with MSG_NOSIGNAL;
// - a lost compositor (hung up, a protocol error, a failed read or write):
//   ScreenLost before anything reads from the connection again, since
//   libdecor's GTK plugin would end the program with words of its own;
//   libwayland's own words (a protocol error's) are not written, so that
//   the kit's is the one line.
// The backend's files: kit/wayland_connection.cpp (the connection, its
// globals and outputs), kit/wayland_sizes.cpp (the arithmetic of sizes and
// scales), kit/wayland_window_events.cpp (what the compositor tells a
// window), kit/wayland_buffers.cpp (buffers and painting),
// kit/wayland_toplevel.cpp (the kit's own toplevel),
// kit/wayland_decorations.cpp (libdecor's frames), their shared state in
// kit/wayland_state.h; this file: waiting, opening and closing windows,
// and the backend's table.
#include "kit/wayland_platform.h"

#include <poll.h>
#include <unistd.h>
#include <wayland-client.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <string>
#include <vector>

#include "kit/wayland_state.h"

namespace wayland {

namespace {

// Handles the events read so far: the releases first, which show what
// waited for them, then the rest; how many there were.
int DispatchQueued(WaylandState& wl) {
  const int released = wl_display_dispatch_queue_pending(wl.display, wl.releases);
  const int others = released < 0 ? -1 : wl_display_dispatch_pending(wl.display);
  if (others < 0) ScreenLost();
  return released + others;
}

// Sleeps until the compositor sends something, or until what is still to be
// sent can go, or the timeout (-1: none) has passed, and reads it; a
// compositor that has hung up ends the program before anything reads from
// the connection.
void WaitAndRead(WaylandState& wl, int timeoutMs) {
  if (wl_display_prepare_read(wl.display) != 0) return;  // events are queued already
  const bool unsent = wl_display_flush(wl.display) < 0;
  if (unsent && errno != EAGAIN) ScreenLost();
  pollfd socket{wl_display_get_fd(wl.display), static_cast<short>(POLLIN | (unsent ? POLLOUT : 0)),
                0};
  const int ready = poll(&socket, 1, timeoutMs);
  if (ready > 0 && (socket.revents & Broken)) ScreenLost();
  if (ready > 0 && (socket.revents & POLLIN)) {
    if (wl_display_read_events(wl.display) < 0) ScreenLost();
  } else {
    wl_display_cancel_read(wl.display);  // a signal, room to send, or the timeout
  }
}

// Handles what has come, or else waits for more, until the deadline at most.
void DispatchUntil(WaylandState& wl, Clock::time_point deadline) {
  if (DispatchQueued(wl) > 0) return;
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
  if (left <= 0) return;
  WaitAndRead(wl, static_cast<int>(std::min<long long>(left, INT_MAX)));
  DispatchQueued(wl);
}

void ReportNews(WaylandState& wl) {
  std::vector<WindowEvent> news;
  news.swap(wl.news);
  for (const WindowEvent& event : news) KitWindowEvent(event);
}

bool DispatchEvents(int timeoutMs, int&) {
  WaylandState& wl = Wayland();
  // What was read meanwhile (while painting, or by libdecor) comes first.
  if (DispatchQueued(wl) == 0 && wl.news.empty()) WaitAndRead(wl, timeoutMs);
  DispatchQueued(wl);
  DispatchDecorations(wl);
  ReportNews(wl);
  return true;
}

// What was made from an object goes before it, as the protocol wants.
void DestroyWindow(WaylandWindow* window) {
  std::erase(Wayland().windows, window);
  if (window->fractionalScale) wp_fractional_scale_v1_destroy(window->fractionalScale);
  if (window->viewport) wp_viewport_destroy(window->viewport);
  UnmakeToplevel(*window);
  const bool hidden = window->frame && HideFrame(Wayland(), *window);
  if (window->frame && !hidden) libdecor_frame_unref(window->frame);
  for (Buffer& buffer : window->buffers) DestroyBuffer(buffer);
  if (hidden) return;
  wl_surface_destroy(window->surface);
  delete window;
}

NativeWindow OpenNativeWindow(const std::string& title, const WindowPlacement& placement) {
  WaylandState& wl = Wayland();
  auto* window = new WaylandWindow;
  window->id = ++wl.lastId;
  window->scale120 = OutputsScale120(wl, *window);
  OpeningSize(*window, placement.width, placement.height);
  UpdatePixels(wl, *window);
  window->surface = wl_compositor_create_surface(wl.compositor);
  wl_surface_add_listener(window->surface, SurfaceEvents(), window);
  wl.windows.push_back(window);
  if (wl.fractionalScales) {
    window->viewport = wp_viewporter_get_viewport(wl.viewporter, window->surface);
    window->throughViewport = true;
    window->fractionalScale =
        wp_fractional_scale_manager_v1_get_fractional_scale(wl.fractionalScales, window->surface);
    wp_fractional_scale_v1_add_listener(window->fractionalScale, FractionalScaleEvents(), window);
    UpdatePixels(wl, *window);  // a viewport's buffers are in pixels, not units
  }
  // libdecor is started where the compositor offers no decorations, or
  // once it has answered a toplevel of the kit's that the client decorates.
  if (!(wl.frames ? MakeFrame(wl, *window, title) : MakeToplevel(wl, *window, title))) {
    DestroyWindow(window);
    return {};
  }
  const auto configureBy = Clock::now() + AnswerLimit;
  while (!window->configured) {
    if (window->frameWanted) {
      if (!FrameInstead(wl, *window, title)) {
        DestroyWindow(window);
        return {};
      }
      continue;
    }
    if (Clock::now() >= configureBy) ScreenFailed(ScreenFault::WindowNotShown);
    DispatchUntil(wl, configureBy);
  }
  window->unshown = window->Whole();  // white until the kit's first paint
  Present(wl, *window);
  // What the compositor does before it puts the window on an output settles
  // its size (Settled): a tiling compositor's tile (sway sends the window's
  // first frame before that), the scale of the output. The sizes it has had
  // are in the one it has now; what else came (Settled, a close) goes to the
  // kit with the other windows' news.
  std::erase_if(wl.news, [window](const WindowEvent& event) {
    return event.window == window->id &&
           (event.kind == WindowEventKind::Resized || event.kind == WindowEventKind::Lost);
  });
  return {.state = window,
          .id = window->id,
          .width = window->width,
          .height = window->height,
          .scale120 = window->scale120};
}

void CloseNativeWindow(PlatformWindow* window) {
  DestroyWindow(static_cast<WaylandWindow*>(window));
  wl_display_flush(Wayland().display);  // a failure shows in the next dispatch
}

void Paint(PlatformWindow* kitWindow, const Canvas& canvas, PixelRect area) {
  auto* window = static_cast<WaylandWindow*>(kitWindow);
  area = Intersection(area, window->Whole());
  if (area.IsEmpty()) return;
  window->canvas = &canvas;
  for (Buffer& buffer : window->buffers) buffer.stale = Union(buffer.stale, area);
  window->unshown = Union(window->unshown, area);
  Present(Wayland(), *window);
}

void Flush() {
  // EAGAIN: the socket is full; the rest goes with the next flush.
  if (wl_display_flush(Wayland().display) < 0 && errno != EAGAIN) ScreenLost();
}

}  // namespace

}  // namespace wayland

const Platform& WaylandPlatform() {
  static constexpr Platform platform{
      .screen = ScreenKind::Wayland,
      .Start = wayland::Start,
      .ScreenWidthPixels = wayland::ScreenWidthPixels,
      .OpenNativeWindow = wayland::OpenNativeWindow,
      .CloseNativeWindow = wayland::CloseNativeWindow,
      .Paint = wayland::Paint,
      .Flush = wayland::Flush,
      .PostQuit = nullptr,
      .DispatchEvents = wayland::DispatchEvents,
      .Stop = wayland::Stop,
  };
  return platform;
}
