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
// - the size the window got: the ConfigureNotify events up to its
//   MapNotify, which a window manager sends when it sizes the window itself
//   (tiling ones do); the MapNotify settles it (how long the kit waits for
//   that, and for the other windows' new sizes, is the shared code's);
// - events, reported as facts: the area an Expose lost (but for those from
//   before the window's first paint: white then, as is all but what is
//   painted after), ConfigureNotify (size and place), Map/UnmapNotify
//   (shown or minimised; a new window's first settles its size), and
//   WM_DELETE_WINDOW, the window manager's close;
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

#include <array>
#include <bit>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "kit/platform.h"

namespace {

struct X11Window final : PlatformWindow {
  Window id;
  bool reparented = false;  // inside a window manager's frame
  PixelRect exposed{};      // Expose areas up to the last of a series
  // The first request that painted the window: an area exposed before it
  // was cleared to white before anything was drawn there, and all that was
  // drawn is painted after it.
  unsigned long firstPaint = 0;
};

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
  std::vector<std::uint32_t> converted;  // scratch for screens of other formats
};

X11State& X11() {
  static X11State* state = new X11State;
  return *state;
}

// Xlib's own handler exits through the static destructors, and those would
// talk to the dead connection.
int ConnectionBroken(Display*) { ScreenLost(); }

// A window destroyed by the kit may still be named by a request in flight;
// Xlib's default handler would end the program for that.
int IgnoreError(Display*, XErrorEvent*) { return 0; }

// A write to a closed X connection raises SIGPIPE before Xlib can see the
// error: end as ScreenLost does when it is the X connection that broke, and
// as the signal would otherwise (a cut-short listing).
void PipeBroken(int signalNumber) {
  if (Display* display = X11().display) {
    pollfd connection{ConnectionNumber(display), 0, 0};
    if (poll(&connection, 1, 0) > 0 && (connection.revents & (POLLHUP | POLLERR))) ScreenLost();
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

const char* VisualClassName(int visualClass) {
  switch (visualClass) {
    case StaticGray:
      return "StaticGray";
    case GrayScale:
      return "GrayScale";
    case StaticColor:
      return "StaticColor";
    case PseudoColor:
      return "PseudoColor";
    case TrueColor:
      return "TrueColor";
    case DirectColor:
      return "DirectColor";
    default:
      return "sconosciuto";
  }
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

std::optional<ScreenRefusal> Start() {
  X11State& x11 = X11();
  x11.display = XOpenDisplay(nullptr);
  if (!x11.display)
    return ScreenRefusal{.reason = ScreenRefusal::Reason::NotAnswering,
                         .screenName = std::getenv("DISPLAY")};
  XSetIOErrorHandler(ConnectionBroken);
  XSetErrorHandler(IgnoreError);
  WatchBrokenPipes();
  x11.screen = DefaultScreen(x11.display);
  x11.visual = DefaultVisual(x11.display, x11.screen);
  x11.depth = DefaultDepth(x11.display, x11.screen);
  if (!ReadPixelFormat(x11)) {
    ScreenRefusal refusal{ScreenRefusal::Reason::NoTrueColour, DisplayString(x11.display),
                          x11.depth, VisualClassName(x11.visual->c_class)};
    XCloseDisplay(x11.display);
    x11.display = nullptr;
    return refusal;
  }
  x11.protocols = XInternAtom(x11.display, "WM_PROTOCOLS", False);
  x11.deleteWindow = XInternAtom(x11.display, "WM_DELETE_WINDOW", False);
  x11.netWmName = XInternAtom(x11.display, "_NET_WM_NAME", False);
  x11.netWmPid = XInternAtom(x11.display, "_NET_WM_PID", False);
  x11.utf8 = XInternAtom(x11.display, "UTF8_STRING", False);
  return std::nullopt;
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

NativeWindow OpenNativeWindow(const std::string& title, const WindowPlacement& placement) {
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
  if (id == None) return {};
  SetProperties(x11, id, title, placement);
  XMapWindow(x11.display, id);
  XFlush(x11.display);
  return {new X11Window{{}, id}, id, placement.width, placement.height};
}

void CloseNativeWindow(PlatformWindow* kitWindow) {
  auto* window = static_cast<X11Window*>(kitWindow);
  Display* display = X11().display;
  XDestroyWindow(display, window->id);
  XFlush(display);
  delete window;
}

void Paint(PlatformWindow* kitWindow, const Canvas& canvas, PixelRect area) {
  auto* window = static_cast<X11Window*>(kitWindow);
  X11State& x11 = X11();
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
  if (window->firstPaint == 0) window->firstPaint = NextRequest(x11.display);
  XPutImage(x11.display, window->id, DefaultGC(x11.display, x11.screen), &image, sourceX, sourceY,
            area.left, area.top, static_cast<unsigned>(width), static_cast<unsigned>(height));
}

void Flush() { XFlush(X11().display); }

void Handle(const XEvent& event) {
  X11State& x11 = X11();
  const NativeId id = event.xany.window;
  auto* window = static_cast<X11Window*>(FindPlatformWindow(id));
  if (!window) return;  // a late event of a window already closed
  switch (event.type) {
    case Expose: {
      const XExposeEvent& expose = event.xexpose;
      if (window->firstPaint == 0 || expose.serial < window->firstPaint) break;
      window->exposed = Union(
          window->exposed, {expose.x, expose.y, expose.x + expose.width, expose.y + expose.height});
      if (expose.count == 0) {
        KitWindowEvent({.window = id, .kind = WindowEventKind::Lost, .area = window->exposed});
        window->exposed = {};
      }
      break;
    }
    case ConfigureNotify: {
      const XConfigureEvent& configure = event.xconfigure;
      // A frame's own coordinates are not the screen's; a window manager
      // sends the screen's in a synthetic event.
      if (configure.send_event || !window->reparented)
        KitWindowEvent({id, WindowEventKind::Moved, configure.x, configure.y});
      KitWindowEvent({id, WindowEventKind::Resized, configure.width, configure.height});
      break;
    }
    case ReparentNotify:
      window->reparented = event.xreparent.parent != RootWindow(x11.display, x11.screen);
      break;
    case MapNotify:
      KitWindowEvent({id, WindowEventKind::Restored});
      KitWindowEvent({id, WindowEventKind::Settled});
      break;
    case UnmapNotify:
      KitWindowEvent({id, WindowEventKind::Minimised});
      break;
    case ClientMessage:
      if (event.xclient.message_type == x11.protocols &&
          static_cast<Atom>(event.xclient.data.l[0]) == x11.deleteWindow)
        KitWindowEvent({id, WindowEventKind::CloseAsked});
      break;
    default:
      break;
  }
}

bool DispatchEvents(int timeoutMs, int&) {
  Display* display = X11().display;
  // XPending sends what is buffered first; with nothing queued, sleep until
  // the server sends something.
  if (XPending(display) == 0) {
    pollfd connection{ConnectionNumber(display), POLLIN, 0};
    poll(&connection, 1, timeoutMs);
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
  if (x11.display) XCloseDisplay(x11.display);
  x11.display = nullptr;
}

}  // namespace

const Platform& X11Platform() {
  static constexpr Platform platform{
      .screen = ScreenKind::X11,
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
