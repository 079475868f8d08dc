// The kit over SDL2. What this file handles:
// - screen: only a real X11 or Wayland screen counts; PixelsPerCm is measured
//   once from its width; a screen whose windows get no surface (8-bit
//   colour) is refused;
// - window surface: the plain shared-memory one on 15-, 16- and 24-bit X11
//   screens, SDL's texture-backed one elsewhere (30-bit colour, Wayland);
// - placement: SDL_CreateWindow takes the frame's outer corner directly;
// - backing copy: a canvas per window, drawn into by the figures; the drawn
//   area is copied to the window surface at once and pushed to the screen
//   merged, at most every 10 ms, before every wait and when a plot is done;
// - expose, restore: repaint the whole window from the backing copy;
// - resize: record the new size unless minimised; the backing copy only
//   grows, so shrinking and growing again loses nothing;
// - close: a close message closes that window only; the event loop ends when
//   no window is left;
// - signals: SDL installs no handlers, so CTRL-C ends the process as usual;
//   the hints the kit relies on override the environment;
// - a lost X server: one line on stderr and exit code 1, at once;
// - waiting on X11: the kit blocks on the X connection itself, because SDL's
//   own wait wakes itself with a message sent over a second connection, and
//   that message can reach a window the kit has just destroyed (BadWindow,
//   and Xlib's default handler ends the program).
#include <SDL.h>
#include <SDL_syswm.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "kit/ezwin.h"

int PixelsPerCm = 1;

// ---------------------------------------------------------------- canvas

struct Canvas::Surface {
  SDL_Surface* pixels = nullptr;
};

namespace {

constexpr int MaxWindowPixels = 16384;

Uint32 MapColor(const SDL_Surface* surface, Color color) {
  const Rgb rgb = PaletteRgb(color);
  return SDL_MapRGB(surface->format, rgb.r, rgb.g, rgb.b);
}

SDL_Surface* NewWhiteSurface(int width, int height) {
  SDL_Surface* surface =
      SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_RGB888);
  if (surface) SDL_FillRect(surface, nullptr, MapColor(surface, White));
  return surface;
}

void Release(Canvas::Surface& surface) {
  if (surface.pixels) SDL_FreeSurface(surface.pixels);
  surface = {};
}

void Adopt(Canvas::Surface& surface, SDL_Surface* pixels) {
  Release(surface);
  surface.pixels = pixels;
}

int Clamped(int pixels) { return std::clamp(pixels, 1, MaxWindowPixels); }

SDL_Rect ToSdl(PixelRect area) {
  return {area.left, area.top, area.right - area.left, area.bottom - area.top};
}

}  // namespace

Canvas::Canvas(int widthPixels, int heightPixels) : surface_(std::make_unique<Surface>()) {
  Adopt(*surface_, NewWhiteSurface(Clamped(widthPixels), Clamped(heightPixels)));
}

Canvas::~Canvas() { Release(*surface_); }

int Canvas::Width() const { return surface_->pixels ? surface_->pixels->w : 0; }
int Canvas::Height() const { return surface_->pixels ? surface_->pixels->h : 0; }

Rgb Canvas::PixelAt(int x, int y) const {
  const SDL_Surface* pixels = surface_->pixels;
  if (!pixels || x < 0 || y < 0 || x >= pixels->w || y >= pixels->h) return PaletteRgb(White);
  Uint32 value;
  std::memcpy(&value, static_cast<const Uint8*>(pixels->pixels) + y * pixels->pitch + x * 4, 4);
  Rgb rgb;
  SDL_GetRGB(value, pixels->format, &rgb.r, &rgb.g, &rgb.b);
  return rgb;
}

PixelRect Canvas::FillRect(PixelRect area, Color color) {
  const PixelRect covered = Intersection(area, {0, 0, Width(), Height()});
  if (covered.IsEmpty()) return {};
  const SDL_Rect rect = ToSdl(covered);
  SDL_FillRect(surface_->pixels, &rect, MapColor(surface_->pixels, color));
  return covered;
}

PixelRect Canvas::FillPolygon(const PixelPolygon& polygon, Color color) {
  if (!surface_->pixels) return {};
  const Uint32 value = MapColor(surface_->pixels, color);
  PixelRect touched;
  for (const PixelSpan& span : PolygonSpans(polygon, {0, 0, Width(), Height()})) {
    const SDL_Rect row{span.left, span.y, span.right - span.left, 1};
    SDL_FillRect(surface_->pixels, &row, value);
    touched = Union(touched, {span.left, span.y, span.right, span.y + 1});
  }
  return touched;
}

void Canvas::Resize(int widthPixels, int heightPixels) {
  SDL_Surface* resized = NewWhiteSurface(Clamped(widthPixels), Clamped(heightPixels));
  if (!resized) return;
  if (surface_->pixels) SDL_BlitSurface(surface_->pixels, nullptr, resized, nullptr);
  Adopt(*surface_, resized);
}

Canvas::Surface& Canvas::Native() { return *surface_; }

// ---------------------------------------------------------------- windows

struct SimpleWindow::Native {
  SDL_Window* window = nullptr;
  Uint32 id = 0;
  Canvas canvas;
  int widthPixels;  // the drawing area's recorded size
  int heightPixels;
  int xPixels = 0;  // the drawing area's recorded place on the screen
  int yPixels = 0;
  PixelRect pending;  // drawn, not yet pushed to the screen

  Native(SDL_Window* w, int width, int height)
      : window(w),
        id(SDL_GetWindowID(w)),
        canvas(width, height),
        widthPixels(width),
        heightPixels(height) {}
};

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto PushInterval = std::chrono::milliseconds(10);

struct OpenWindow {
  SimpleWindow* window;
  SimpleWindow::Native* native;
};

struct KitState {
  bool prepared = false;
  bool measured = false;
  std::vector<OpenWindow> openWindows;  // newest first
  Clock::time_point lastPush;
  Display* x11 = nullptr;  // the X connection, when the screen is X11
};

// Never destroyed: program-lifetime windows may still close during exit.
KitState& Kit() {
  static KitState* state = new KitState;
  return *state;
}

// Copies the area of the backing copy onto the window surface (no screen
// traffic yet).
void CopyToSurface(SimpleWindow::Native& native, PixelRect area) {
  SDL_Surface* screen = SDL_GetWindowSurface(native.window);
  SDL_Surface* picture = native.canvas.Native().pixels;
  if (!screen || !picture) return;
  SDL_Rect source = ToSdl(area);
  SDL_Rect target = source;
  SDL_BlitSurface(picture, &source, screen, &target);
}

void RepaintWhole(SimpleWindow::Native& native) {
  SDL_Surface* screen = SDL_GetWindowSurface(native.window);
  if (!screen) return;
  SDL_FillRect(screen, nullptr, MapColor(screen, White));
  CopyToSurface(native, {0, 0, native.canvas.Width(), native.canvas.Height()});
  SDL_UpdateWindowSurface(native.window);
  native.pending = {};
}

void Push(SimpleWindow::Native& native) {
  if (native.pending.IsEmpty()) return;
  const SDL_Rect rect = ToSdl(native.pending);
  native.pending = {};
  // Fails once the surface is stale after a resize; a repaint renews it.
  if (SDL_UpdateWindowSurfaceRects(native.window, &rect, 1) != 0) RepaintWhole(native);
}

bool IsMinimised(const SimpleWindow::Native& native) {
  return (SDL_GetWindowFlags(native.window) & SDL_WINDOW_MINIMIZED) != 0;
}

void RecordSize(SimpleWindow::Native& native, int widthPixels, int heightPixels) {
  if (IsMinimised(native) || widthPixels <= 0 || heightPixels <= 0) return;
  native.widthPixels = widthPixels;
  native.heightPixels = heightPixels;
  const int keptWidth = std::max(native.canvas.Width(), widthPixels);
  const int keptHeight = std::max(native.canvas.Height(), heightPixels);
  if (keptWidth != native.canvas.Width() || keptHeight != native.canvas.Height())
    native.canvas.Resize(keptWidth, keptHeight);
}

OpenWindow* FindOpenWindow(Uint32 id) {
  for (OpenWindow& open : Kit().openWindows)
    if (open.native->id == id) return &open;
  return nullptr;
}

void HandleWindowEvent(const SDL_WindowEvent& event) {
  OpenWindow* open = FindOpenWindow(event.windowID);
  if (!open) return;  // a late event for a window already closed
  SimpleWindow::Native& native = *open->native;
  switch (event.event) {
    case SDL_WINDOWEVENT_EXPOSED:
    case SDL_WINDOWEVENT_SHOWN:
    case SDL_WINDOWEVENT_RESTORED:
      RepaintWhole(native);
      break;
    case SDL_WINDOWEVENT_SIZE_CHANGED:
      RecordSize(native, event.data1, event.data2);
      RepaintWhole(native);
      break;
    case SDL_WINDOWEVENT_MOVED:
      native.xPixels = event.data1;
      native.yPixels = event.data2;
      break;
    case SDL_WINDOWEVENT_CLOSE:
      open->window->Close();
      break;
    default:
      break;
  }
}

std::optional<int> PlacementPixels(float cm) {
  const auto pixels = CmToPixels(cm, PixelsPerCm);
  if (!pixels || *pixels < -MaxWindowPixels || *pixels > MaxWindowPixels) return std::nullopt;
  return pixels;
}

int SizePixels(float cm) { return Clamped(CmToPixels(cm, PixelsPerCm).value_or(1)); }

}  // namespace

SimpleWindow::SimpleWindow(std::string title, float widthCm, float heightCm, Position position)
    : title_(std::move(title)), widthCm_(widthCm), heightCm_(heightCm), position_(position) {}

SimpleWindow::~SimpleWindow() { Close(); }

void SimpleWindow::Open() {
  if (native_ || !Kit().prepared) return;
  const int width = SizePixels(widthCm_);
  const int height = SizePixels(heightCm_);
  const int x = PlacementPixels(position_.x).value_or(SDL_WINDOWPOS_UNDEFINED);
  const int y = PlacementPixels(position_.y).value_or(SDL_WINDOWPOS_UNDEFINED);
  SDL_Window* window = SDL_CreateWindow(title_.c_str(), x, y, width, height,
                                        SDL_WINDOW_SHOWN | SDL_WINDOW_RESIZABLE);
  if (!window) return;
  native_ = std::make_unique<Native>(window, width, height);
  Kit().openWindows.insert(Kit().openWindows.begin(), {this, native_.get()});
  RepaintWhole(*native_);
}

void SimpleWindow::Close() {
  if (!native_) return;
  std::erase_if(Kit().openWindows, [this](const OpenWindow& open) { return open.window == this; });
  SDL_DestroyWindow(native_->window);
  native_.reset();
}

bool SimpleWindow::IsOpen() const { return native_ != nullptr; }

float SimpleWindow::GetWidth() const {
  const int pixels = native_ ? native_->widthPixels : SizePixels(widthCm_);
  return static_cast<float>(pixels) / static_cast<float>(PixelsPerCm);
}

float SimpleWindow::GetHeight() const {
  const int pixels = native_ ? native_->heightPixels : SizePixels(heightCm_);
  return static_cast<float>(pixels) / static_cast<float>(PixelsPerCm);
}

Canvas* SimpleWindow::BackingCopy() { return native_ ? &native_->canvas : nullptr; }

void SimpleWindow::ShowArea(PixelRect area) {
  if (!native_) return;
  area = Intersection(area, {0, 0, native_->canvas.Width(), native_->canvas.Height()});
  if (area.IsEmpty()) return;
  CopyToSurface(*native_, area);
  native_->pending = Union(native_->pending, area);
  if (Clock::now() - Kit().lastPush >= PushInterval) ShowPendingDrawing();
}

// ---------------------------------------------------------------- the run

namespace {

constexpr const char* NoScreen =
    "serve un desktop X11 o Wayland in funzione (DISPLAY o WAYLAND_DISPLAY non indica nessuno "
    "schermo)";

// Xlib's own handler exits through the static destructors, and those wait on
// the dead connection for ever.
int ScreenLost(Display*) {
  static const char message[] =
      "impossibile continuare: la connessione con lo schermo X11 si e' interrotta\n";
  [[maybe_unused]] const auto written = write(STDERR_FILENO, message, sizeof message - 1);
  _exit(1);
}

// A write to a closed X connection raises SIGPIPE before Xlib can see the
// error: end as ScreenLost does when it is the X connection that broke, and
// as the signal would otherwise (a cut-short listing).
void PipeBroken(int signalNumber) {
  Display* display = Kit().x11;
  if (display) {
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
  struct sigaction watch {};
  watch.sa_handler = PipeBroken;
  sigemptyset(&watch.sa_mask);
  sigaction(SIGPIPE, &watch, nullptr);
}

// A screen is named by the environment, or SDL is told which driver to use.
bool ScreenNamed() {
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"}) {
    const char* value = std::getenv(name);
    if (value && *value) return true;
  }
  return false;
}

// The environment must not undo what the kit relies on.
void SetHint(const char* name, const char* value) {
  SDL_SetHintWithPriority(name, value, SDL_HINT_OVERRIDE);
}

// Starts SDL's video on a real screen, with the plain shared-memory window
// surface or the texture-backed one.
bool StartVideo(bool plainFramebuffer, std::string& problem) {
  SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
  SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
  SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, plainFramebuffer ? "0" : "1");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    problem = NoScreen;
    return false;
  }
  // Told to by SDL_VIDEODRIVER, SDL may pick a driver that shows nothing.
  const char* driver = SDL_GetCurrentVideoDriver();
  const bool x11 = driver && std::strcmp(driver, "x11") == 0;
  if (!x11 && !(driver && std::strcmp(driver, "wayland") == 0)) {
    problem = std::string(NoScreen) + " (driver video: " + (driver ? driver : "nessuno") + ")";
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return false;
  }
  if (x11) {
    XSetIOErrorHandler(ScreenLost);
    WatchBrokenPipes();
  }
  return true;
}

// A connection of the kit's own to the X screen named by DISPLAY, if any,
// held while SDL starts: an X server resets itself when its last client
// leaves, and a connection made during that reset fails. SDL's video may
// start twice, and a bare server may have no other client.
class ScreenHold {
 public:
  ScreenHold() {
    const char* name = std::getenv("DISPLAY");
    if (name && *name) display_ = XOpenDisplay(nullptr);
  }
  ~ScreenHold() {
    if (display_) XCloseDisplay(display_);
  }
  ScreenHold(const ScreenHold&) = delete;
  ScreenHold& operator=(const ScreenHold&) = delete;

  // Whether the X screen has a depth SDL's plain shared-memory framebuffer
  // can draw on; without one SDL will use Wayland, or say what is wrong.
  bool HasPlainFramebuffer() const {
    if (!display_) return !std::getenv("WAYLAND_DISPLAY");
    const int depth = DefaultDepth(display_, DefaultScreen(display_));
    return depth == 15 || depth == 16 || depth == 24;
  }

 private:
  Display* display_ = nullptr;
};

// Tries a hidden window: whether it gets a surface to draw on. On X11 also
// notes the connection SDL draws through.
bool ProbeWindows() {
  Kit().x11 = nullptr;
  SDL_Window* probe = SDL_CreateWindow("", 0, 0, 1, 1, SDL_WINDOW_HIDDEN);
  if (!probe) return false;
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  const bool x11 = SDL_GetWindowWMInfo(probe, &info) && info.subsystem == SDL_SYSWM_X11;
  Kit().x11 = x11 ? info.info.x11.display : nullptr;
  const bool drawable = SDL_GetWindowSurface(probe) != nullptr;
  SDL_DestroyWindow(probe);
  return drawable;
}

std::string UnusableScreen() {
  Display* display = Kit().x11;
  if (!display) return "lo schermo non permette di disegnare nelle finestre";
  return "lo schermo X11 a " + std::to_string(DefaultDepth(display, DefaultScreen(display))) +
         " bit di colore non permette di disegnare (servono 16, 24 o 30 bit)";
}

// The next event, waiting for it as long as it takes.
bool WaitForEvent(SDL_Event& event) {
  Display* display = Kit().x11;
  if (!display) return SDL_WaitEvent(&event) != 0;
  for (;;) {
    if (SDL_PollEvent(&event)) return true;
    if (SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT)) continue;
    // Nothing queued by SDL, by Xlib or on the socket: sleep until the
    // server sends something.
    if (XEventsQueued(display, QueuedAfterFlush) > 0) continue;
    pollfd connection{ConnectionNumber(display), POLLIN, 0};
    poll(&connection, 1, -1);
  }
}

}  // namespace

bool PrepareKit(std::string& problem) {
  KitState& kit = Kit();
  if (kit.prepared) return true;
  if (!ScreenNamed()) {
    problem = NoScreen;
    return false;
  }
  // The plain framebuffer exists on 15-, 16- and 24-bit X11 screens only;
  // elsewhere SDL's windows need the slower texture-backed surface. SDL
  // reads the choice once, when its video starts: choose it first.
  const ScreenHold hold;
  const bool plain = hold.HasPlainFramebuffer();
  if (!StartVideo(plain, problem)) return false;
  bool drawable = ProbeWindows();
  if (!drawable && plain) {
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    if (!StartVideo(false, problem)) return false;
    drawable = ProbeWindows();
  }
  if (!drawable) {
    problem = UnusableScreen();
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return false;
  }
  SDL_StopTextInput();  // the windows take no typing
  if (!kit.measured) {
    SDL_DisplayMode mode;
    if (SDL_GetDesktopDisplayMode(0, &mode) == 0) PixelsPerCm = PixelsPerCmForScreen(mode.w);
    kit.measured = true;
  }
  kit.prepared = true;
  return true;
}

void ShowPendingDrawing() {
  for (OpenWindow& open : Kit().openWindows) Push(*open.native);
  Kit().lastPush = Clock::now();
}

int RunEventLoop() {
  while (!Kit().openWindows.empty()) {
    ShowPendingDrawing();
    SDL_Event event;
    if (!WaitForEvent(event)) return 1;
    if (event.type == SDL_WINDOWEVENT) HandleWindowEvent(event.window);
  }
  return 0;
}

void ShutDownKit() {
  while (!Kit().openWindows.empty()) Kit().openWindows.front().window->Close();
  if (Kit().prepared) SDL_QuitSubSystem(SDL_INIT_VIDEO);
  SDL_Quit();
  Kit().prepared = false;
  Kit().x11 = nullptr;
}
