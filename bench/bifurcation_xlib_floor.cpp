// vorlant-bifurcation's job with the kit's window code left out: the same
// sweep, lines and picture (the project's own rasterising), in one window
// made with plain Xlib, the finished picture put once with XPutImage. What
// the kit costs beyond this is its own.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdio>

#include "bench/bifurcation_picture.h"
#include "experiments/bifurcation.h"
#include "experiments/dialogue.h"

namespace {

constexpr float WidthCm = 20, HeightCm = 10, PlaceCm = 3;

int Fail(const char* problem) {
  std::fprintf(stderr, "bifurcation-xlib-floor: %s\n", problem);
  return 1;
}

}  // namespace

int main() {
  Display* display = XOpenDisplay(nullptr);
  if (!display) return Fail("no X screen (DISPLAY)");
  const int screen = DefaultScreen(display);
  Visual* visual = DefaultVisual(display, screen);
  // The backing copy's 0x00RRGGBB goes out as it is, so only such screens.
  if (visual->c_class != TrueColor || DefaultDepth(display, screen) != 24 ||
      visual->red_mask != 0xff0000 || visual->green_mask != 0xff00 || visual->blue_mask != 0xff)
    return Fail("needs a 24-bit 0x00RRGGBB screen");
  const int pixelsPerCm = PixelsPerCmForScreen(DisplayWidth(display, screen));

  PointList points;
  SweepBifurcation(points);

  const auto width = static_cast<unsigned>(WidthCm * pixelsPerCm);
  const auto height = static_cast<unsigned>(HeightCm * pixelsPerCm);
  const int place = static_cast<int>(PlaceCm * pixelsPerCm);
  XSetWindowAttributes attributes{};
  attributes.background_pixel = WhitePixel(display, screen);
  attributes.event_mask = StructureNotifyMask;
  const Window window = XCreateWindow(display, RootWindow(display, screen), place, place, width,
                                      height, 0, CopyFromParent, InputOutput, CopyFromParent,
                                      CWBackPixel | CWEventMask, &attributes);
  XStoreName(display, window, "Plot Dati");
  // Placed where the program's window goes, so the window manager does the
  // same work for both.
  XSizeHints* size = XAllocSizeHints();
  size->flags = USPosition | PPosition | PWinGravity;
  size->x = size->y = place;
  size->win_gravity = NorthWestGravity;
  XSetWMNormalHints(display, window, size);
  XFree(size);
  XMapWindow(display, window);
  XEvent event;
  do XWindowEvent(display, window, StructureNotifyMask, &event);
  while (event.type != MapNotify);

  Canvas canvas(static_cast<int>(width), static_cast<int>(height));
  DrawBifurcationPicture(canvas, points, pixelsPerCm);

  XImage* image = XCreateImage(display, visual, 24, ZPixmap, 0,
                               reinterpret_cast<char*>(const_cast<std::uint32_t*>(canvas.Pixels())),
                               width, height, 32, 0);
  if (!image) return Fail("XCreateImage failed");
  XPutImage(display, window, DefaultGC(display, screen), image, 0, 0, 0, 0, width, height);
  // Done when the server has taken the picture in: one round trip.
  XSync(display, False);
  image->data = nullptr;  // the canvas's, not XDestroyImage's to free
  XDestroyImage(image);

  PrintClosingLine();
  XCloseDisplay(display);
  return 0;
}
