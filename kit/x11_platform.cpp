// The kit on an X11 screen, over Xlib alone. What this file handles:
// - screen: the default screen of DISPLAY, measured by the width of its
//   primary monitor; true-colour screens of 15, 16, 24 and 30 bits draw,
//   others (8-bit pseudo-colour) are refused before any window;
// - placement: the position goes to the window manager as the user's own,
//   with north-west gravity, so the frame's outer corner lands on it; with
//   no window manager the drawing area itself is there;
// - painting: the area of the backing copy goes to the window with one
//   XPutImage, straight from the backing copy's pixels on 24-bit screens,
//   converted on the others;
// - events: Expose, ConfigureNotify (size and place), Map/UnmapNotify
//   (minimised or not), and WM_DELETE_WINDOW, the window manager's close;
// - waiting: poll() on the X connection; the kit has one connection only,
//   and sends itself nothing;
// - errors: a request about a window the server already destroyed is
//   harmless, and ignored; a lost server ends the program with one line on
//   stderr and exit code 1, at once, SIGPIPE included.
#include "kit/x11_platform.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xrandr.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "kit/platform.h"

struct PlatformWindow {
  Window id;
  bool reparented = false;  // inside a window manager's frame
  bool minimised = false;
};

namespace {

// How the screen's pixel values are made: each channel's value of the
// palette's 0 ... 255, shifted into place.
struct PixelFormat {
  std::array<std::array<std::uint32_t, 256>, 3> channels;  // red, green, blue
  int bitsPerPixel;
  bool sameAsCanvas;  // 32-bit 0x00RRGGBB: the backing copy as it is

  std::uint32_t Of(std::uint32_t canvasPixel) const {
    return channels[0][(canvasPixel >> 16) & 0xff] | channels[1][(canvasPixel >> 8) & 0xff] |
           channels[2][canvasPixel & 0xff];
  }
};

struct X11State {
  Display* display = nullptr;
  int screen = 0;
  Visual* visual = nullptr;
  int depth = 0;
  PixelFormat format;
  Atom protocols = None;
  Atom deleteWindow = None;
  Atom netWmName = None;
  Atom netWmPid = None;
  Atom utf8 = None;
  std::vector<PlatformWindow*> windows;
  std::vector<std::uint32_t> converted;  // scratch for screens of other formats
};

X11State& X11() {
  static X11State* state = new X11State;
  return *state;
}

// Xlib's own handler exits through the static destructors, and those would
// talk to the dead connection.
int ScreenLost(Display*) {
  static const char message[] =
      "impossibile continuare: la connessione con lo schermo X11 si e' interrotta\n";
  [[maybe_unused]] const auto written = write(STDERR_FILENO, message, sizeof message - 1);
  _exit(1);
}

// A window destroyed by the kit may still be named by a request in flight;
// Xlib's default handler would end the program for that.
int IgnoreError(Display*, XErrorEvent*) { return 0; }

// A write to a closed X connection raises SIGPIPE before Xlib can see the
// error: end as ScreenLost does when it is the X connection that broke, and
// as the signal would otherwise (a cut-short listing).
void PipeBroken(int signalNumber) {
  if (Display* display = X11().display) {
    pollfd connection{ConnectionNumber(display), 0, 0};
    if (poll(&connection, 1, 0) > 0 && (connection.revents & (POLLHUP | POLLERR)))
      ScreenLost(display);
  }
  signal(signalNumber, SIG_DFL);
  raise(signalNumber);
}

void WatchBrokenPipes() {
  struct sigaction current;
  if (sigaction(SIGPIPE, nullptr, &current) != 0 || current.sa_handler != SIG_DFL) return;
  struct sigaction watch;
  std::memset(&watch, 0, sizeof watch);
  watch.sa_handler = PipeBroken;
  sigemptyset(&watch.sa_mask);
  sigaction(SIGPIPE, &watch, nullptr);
}

std::array<std::uint32_t, 256> ChannelValues(unsigned long mask) {
  std::array<std::uint32_t, 256> values{};
  if (mask == 0) return values;
  const int shift = std::countr_zero(mask);
  const unsigned long largest = mask >> shift;
  for (std::uint32_t c = 0; c < 256; ++c)
    values[c] = static_cast<std::uint32_t>(((c * largest + 127) / 255) << shift);
  return values;
}

int BitsPerPixel(Display* display, int depth) {
  int count = 0;
  XPixmapFormatValues* formats = XListPixmapFormats(display, &count);
  int bits = 0;
  for (int i = 0; i < count; ++i)
    if (formats[i].depth == depth) bits = formats[i].bits_per_pixel;
  if (formats) XFree(formats);
  return bits;
}

// Whether the screen's default visual is one the kit can draw on, and how.
bool ReadPixelFormat(X11State& x11) {
  Visual* visual = x11.visual;
  const bool trueColour = visual->c_class == TrueColor;
  const int bits = BitsPerPixel(x11.display, x11.depth);
  if (!trueColour || (bits != 16 && bits != 32) ||
      (x11.depth != 15 && x11.depth != 16 && x11.depth != 24 && x11.depth != 30))
    return false;
  x11.format.channels = {ChannelValues(visual->red_mask), ChannelValues(visual->green_mask),
                         ChannelValues(visual->blue_mask)};
  x11.format.bitsPerPixel = bits;
  x11.format.sameAsCanvas = bits == 32 && visual->red_mask == 0xff0000 &&
                            visual->green_mask == 0xff00 && visual->blue_mask == 0xff;
  return true;
}

bool Start(std::string& problem) {
  X11State& x11 = X11();
  x11.display = XOpenDisplay(nullptr);
  if (!x11.display) {
    problem = std::string("lo schermo X11 \"") + std::getenv("DISPLAY") + "\" non risponde";
    return false;
  }
  XSetIOErrorHandler(ScreenLost);
  XSetErrorHandler(IgnoreError);
  WatchBrokenPipes();
  x11.screen = DefaultScreen(x11.display);
  x11.visual = DefaultVisual(x11.display, x11.screen);
  x11.depth = DefaultDepth(x11.display, x11.screen);
  if (!ReadPixelFormat(x11)) {
    problem = "lo schermo X11 a " + std::to_string(x11.depth) +
              " bit di colore non permette di disegnare (servono 16, 24 o 30 bit)";
    XCloseDisplay(x11.display);
    x11.display = nullptr;
    return false;
  }
  x11.protocols = XInternAtom(x11.display, "WM_PROTOCOLS", False);
  x11.deleteWindow = XInternAtom(x11.display, "WM_DELETE_WINDOW", False);
  x11.netWmName = XInternAtom(x11.display, "_NET_WM_NAME", False);
  x11.netWmPid = XInternAtom(x11.display, "_NET_WM_PID", False);
  x11.utf8 = XInternAtom(x11.display, "UTF8_STRING", False);
  return true;
}

// The primary monitor's width, or the first one's; the whole screen's when
// the server tells nothing of monitors.
int ScreenWidthPixels() {
  X11State& x11 = X11();
  int width = DisplayWidth(x11.display, x11.screen);
  int eventBase = 0, errorBase = 0;
  if (!XRRQueryExtension(x11.display, &eventBase, &errorBase)) return width;
  int count = 0;
  XRRMonitorInfo* monitors =
      XRRGetMonitors(x11.display, RootWindow(x11.display, x11.screen), True, &count);
  if (!monitors) return width;
  if (count > 0) {
    width = monitors[0].width;
    for (int i = 0; i < count; ++i)
      if (monitors[i].primary) width = monitors[i].width;
  }
  XRRFreeMonitors(monitors);
  return width;
}

void SetProperties(X11State& x11, Window window, const std::string& title,
                   const WindowPlacement& placement) {
  XSizeHints* size = XAllocSizeHints();
  size->flags = PWinGravity;
  size->win_gravity = NorthWestGravity;
  if (placement.x && placement.y) {
    size->flags |= USPosition | PPosition;
    size->x = *placement.x;
    size->y = *placement.y;
  }
  XWMHints* wm = XAllocWMHints();
  wm->flags = InputHint | StateHint;
  wm->input = True;
  wm->initial_state = NormalState;
  XClassHint* names = XAllocClassHint();
  std::string className = "Vorlant";
  names->res_name = program_invocation_short_name;
  names->res_class = className.data();

  XTextProperty titleText{};
  char* titleBytes = const_cast<char*>(title.c_str());
  Xutf8TextListToTextProperty(x11.display, &titleBytes, 1, XStdICCTextStyle, &titleText);
  XSetWMProperties(x11.display, window, &titleText, &titleText, nullptr, 0, size, wm, names);
  if (titleText.value) XFree(titleText.value);
  XFree(size);
  XFree(wm);
  XFree(names);

  XChangeProperty(x11.display, window, x11.netWmName, x11.utf8, 8, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(title.data()),
                  static_cast<int>(title.size()));
  const long pid = getpid();
  XChangeProperty(x11.display, window, x11.netWmPid, XA_CARDINAL, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(&pid), 1);
  XSetWMProtocols(x11.display, window, &x11.deleteWindow, 1);
}

// Waits, a second at most, until the window is on the screen, so that what
// is drawn straight after shows.
void WaitUntilMapped(Display* display, Window window) {
  constexpr int WaitMs = 1000, StepMs = 20;
  XEvent event;
  for (int waited = 0; waited < WaitMs; waited += StepMs) {
    if (XCheckTypedWindowEvent(display, window, MapNotify, &event)) return;
    XFlush(display);
    pollfd connection{ConnectionNumber(display), POLLIN, 0};
    poll(&connection, 1, StepMs);
  }
}

PlatformWindow* OpenNativeWindow(const std::string& title, const WindowPlacement& placement) {
  X11State& x11 = X11();
  XSetWindowAttributes attributes{};
  attributes.background_pixel = x11.format.Of(CanvasPixel(White));
  attributes.border_pixel = 0;
  attributes.colormap = DefaultColormap(x11.display, x11.screen);
  attributes.event_mask = ExposureMask | StructureNotifyMask;
  const Window id =
      XCreateWindow(x11.display, RootWindow(x11.display, x11.screen), placement.x.value_or(0),
                    placement.y.value_or(0), static_cast<unsigned>(placement.width),
                    static_cast<unsigned>(placement.height), 0, x11.depth, InputOutput, x11.visual,
                    CWBackPixel | CWBorderPixel | CWColormap | CWEventMask, &attributes);
  if (id == None) return nullptr;
  SetProperties(x11, id, title, placement);
  XMapWindow(x11.display, id);
  WaitUntilMapped(x11.display, id);
  auto* window = new PlatformWindow{id};
  x11.windows.push_back(window);
  return window;
}

void CloseNativeWindow(PlatformWindow* window) {
  X11State& x11 = X11();
  std::erase(x11.windows, window);
  XDestroyWindow(x11.display, window->id);
  XFlush(x11.display);
  delete window;
}

bool IsMinimised(PlatformWindow* window) { return window->minimised; }

void Paint(PlatformWindow* window, const Canvas& canvas, PixelRect area) {
  X11State& x11 = X11();
  area = Intersection(area, {0, 0, canvas.Width(), canvas.Height()});
  if (area.IsEmpty()) return;
  const int width = area.right - area.left;
  const int height = area.bottom - area.top;
  XImage image{};
  image.format = ZPixmap;
  image.byte_order = std::endian::native == std::endian::little ? LSBFirst : MSBFirst;
  image.bitmap_unit = 32;
  image.bitmap_bit_order = image.byte_order;
  image.bitmap_pad = 32;
  image.depth = x11.depth;
  image.bits_per_pixel = x11.format.bitsPerPixel;
  image.red_mask = x11.visual->red_mask;
  image.green_mask = x11.visual->green_mask;
  image.blue_mask = x11.visual->blue_mask;
  int sourceX = area.left, sourceY = area.top;
  if (x11.format.sameAsCanvas) {
    image.width = canvas.Width();
    image.height = canvas.Height();
    image.bytes_per_line = canvas.Width() * 4;
    image.data = reinterpret_cast<char*>(const_cast<std::uint32_t*>(canvas.Pixels()));
  } else {
    // Rows of 32-bit or 16-bit values, each row padded to 32 bits.
    const int wordsPerRow = x11.format.bitsPerPixel == 32 ? width : (width + 1) / 2;
    x11.converted.resize(std::size_t(wordsPerRow) * height);
    for (int y = 0; y < height; ++y) {
      const std::uint32_t* from = canvas.Pixels() + std::size_t(area.top + y) * canvas.Width();
      std::uint32_t* row = x11.converted.data() + std::size_t(y) * wordsPerRow;
      if (x11.format.bitsPerPixel == 32) {
        for (int x = 0; x < width; ++x) row[x] = x11.format.Of(from[area.left + x]);
      } else {
        auto* row16 = reinterpret_cast<std::uint16_t*>(row);
        for (int x = 0; x < width; ++x)
          row16[x] = static_cast<std::uint16_t>(x11.format.Of(from[area.left + x]));
      }
    }
    image.width = width;
    image.height = height;
    image.bytes_per_line = wordsPerRow * 4;
    image.data = reinterpret_cast<char*>(x11.converted.data());
    sourceX = sourceY = 0;
  }
  if (!XInitImage(&image)) return;
  XPutImage(x11.display, window->id, DefaultGC(x11.display, x11.screen), &image, sourceX, sourceY,
            area.left, area.top, static_cast<unsigned>(width), static_cast<unsigned>(height));
}

void Flush() { XFlush(X11().display); }

PlatformWindow* WindowWithId(Window id) {
  for (PlatformWindow* window : X11().windows)
    if (window->id == id) return window;
  return nullptr;
}

void Handle(const XEvent& event) {
  X11State& x11 = X11();
  PlatformWindow* window = WindowWithId(event.xany.window);
  if (!window) return;  // a late event of a window already destroyed
  switch (event.type) {
    case Expose:
      if (event.xexpose.count == 0) KitWindowEvent({window, WindowEventKind::Exposed});
      break;
    case ConfigureNotify: {
      const XConfigureEvent& configure = event.xconfigure;
      // A frame's own coordinates are not the screen's; a window manager
      // sends the screen's in a synthetic event.
      if (configure.send_event || !window->reparented)
        KitWindowEvent({window, WindowEventKind::Moved, configure.x, configure.y});
      KitWindowEvent({window, WindowEventKind::Resized, configure.width, configure.height});
      break;
    }
    case ReparentNotify:
      window->reparented = event.xreparent.parent != RootWindow(x11.display, x11.screen);
      break;
    case MapNotify:
      window->minimised = false;
      KitWindowEvent({window, WindowEventKind::Exposed});
      break;
    case UnmapNotify:
      window->minimised = true;
      break;
    case ClientMessage:
      if (event.xclient.message_type == x11.protocols &&
          static_cast<Atom>(event.xclient.data.l[0]) == x11.deleteWindow)
        KitWindowEvent({window, WindowEventKind::CloseAsked});
      break;
    default:
      break;
  }
}

bool DispatchEvents(int&) {
  Display* display = X11().display;
  // XPending sends what is buffered first; with nothing queued, sleep until
  // the server sends something.
  if (XPending(display) == 0) {
    pollfd connection{ConnectionNumber(display), POLLIN, 0};
    poll(&connection, 1, -1);
  }
  while (XPending(display) > 0) {
    XEvent event;
    XNextEvent(display, &event);
    Handle(event);
  }
  return true;
}

void Stop() {
  X11State& x11 = X11();
  for (PlatformWindow* window : x11.windows) delete window;
  x11.windows.clear();
  if (x11.display) XCloseDisplay(x11.display);
  x11.display = nullptr;
}

}  // namespace

const Platform& X11Platform() {
  static constexpr Platform platform{Start,
                                     ScreenWidthPixels,
                                     OpenNativeWindow,
                                     CloseNativeWindow,
                                     IsMinimised,
                                     Paint,
                                     Flush,
                                     nullptr,
                                     DispatchEvents,
                                     Stop};
  return platform;
}
