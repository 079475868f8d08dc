// The kit's windows, written once for every platform: the list of open
// windows and each one's record (its backend state, size, place, minimised
// or not, and backing copy), merging what is drawn and pushing it to the
// screen at most every 10 ms (and before every wait, and when a plot is
// done), what an event means (a size that has not changed, or a move,
// repaints nothing; only what the system lost is painted again), and the
// end of the run when the last window closes or the screen is lost. A
// backend (kit/platform.h) does the rest.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "kit/ezwin.h"
#include "kit/kit_clock.h"
#include "kit/platform.h"
#include "kit/screen_messages.h"

int PixelsPerCm = 1;
KitClock::time_point (*KitClockNow)() = KitClock::now;

struct SimpleWindow::Native {
  PlatformWindow* state;
  NativeId id;
  Canvas canvas;
  int widthPixels;  // the drawing area's recorded size
  int heightPixels;
  int xPixels = 0;  // the drawing area's recorded place on the screen
  int yPixels = 0;
  bool minimised = false;
  PixelRect pending;  // drawn or lost, not yet pushed to the screen

  Native(const NativeWindow& made, int width, int height)
      : state(made.state),
        id(made.id),
        canvas(width, height),
        widthPixels(canvas.Width()),
        heightPixels(canvas.Height()) {}
};

namespace {

using Clock = KitClock;
constexpr auto PushInterval = std::chrono::milliseconds(10);

struct OpenWindow {
  SimpleWindow* window;
  SimpleWindow::Native* native;
};

struct KitState {
  const Platform* platform = nullptr;    // while prepared
  ScreenKind screen = ScreenKind::Null;  // the last one prepared, for ScreenLost
  bool measured = false;
  std::vector<OpenWindow> openWindows;  // newest first
  Clock::time_point lastPush;
  std::optional<int> exitCode;  // the run has ended, where the kit ends it
};

// Never destroyed: program-lifetime windows may still close during exit.
KitState& Kit() {
  static KitState* state = new KitState;
  return *state;
}

PixelRect WholeOf(const SimpleWindow::Native& native) {
  return {0, 0, native.canvas.Width(), native.canvas.Height()};
}

void Push(SimpleWindow::Native& native) {
  if (native.pending.IsEmpty()) return;
  Kit().platform->Paint(native.state, native.canvas, native.pending);
  native.pending = {};
}

void RecordSize(SimpleWindow::Native& native, int widthPixels, int heightPixels) {
  if (native.minimised || widthPixels <= 0 || heightPixels <= 0) return;
  if (widthPixels == native.widthPixels && heightPixels == native.heightPixels) return;
  native.widthPixels = std::min(widthPixels, MaxWindowPixels);
  native.heightPixels = std::min(heightPixels, MaxWindowPixels);
  // The backing copy only grows: shrinking and growing again loses nothing.
  const int keptWidth = std::max(native.canvas.Width(), native.widthPixels);
  const int keptHeight = std::max(native.canvas.Height(), native.heightPixels);
  if (keptWidth != native.canvas.Width() || keptHeight != native.canvas.Height())
    native.canvas.Resize(keptWidth, keptHeight);
}

OpenWindow* FindOpenWindow(NativeId id) {
  for (OpenWindow& open : Kit().openWindows)
    if (open.native->id == id) return &open;
  return nullptr;
}

std::optional<int> PlacementPixels(float cm) {
  const auto pixels = CmToPixels(cm, PixelsPerCm);
  if (!pixels || *pixels < -MaxWindowPixels || *pixels > MaxWindowPixels) return std::nullopt;
  return pixels;
}

int SizePixels(float cm) {
  return std::clamp(CmToPixels(cm, PixelsPerCm).value_or(1), 1, MaxWindowPixels);
}

}  // namespace

void KitWindowEvent(const WindowEvent& event) {
  OpenWindow* open = FindOpenWindow(event.window);
  if (!open) return;  // a late event for a window already closed
  SimpleWindow::Native& native = *open->native;
  switch (event.kind) {
    case WindowEventKind::Resized:
      RecordSize(native, event.x, event.y);
      break;
    case WindowEventKind::Lost:
      native.pending = Union(native.pending, Intersection(event.area, WholeOf(native)));
      Push(native);
      break;
    case WindowEventKind::Moved:
      native.xPixels = event.x;
      native.yPixels = event.y;
      break;
    case WindowEventKind::Minimised:
      native.minimised = true;
      break;
    case WindowEventKind::Restored:
      native.minimised = false;
      break;
    case WindowEventKind::CloseAsked:
      open->window->Close();
      break;
  }
}

PlatformWindow* FindPlatformWindow(NativeId id) {
  const OpenWindow* open = FindOpenWindow(id);
  return open ? open->native->state : nullptr;
}

void ScreenLost() {
  const char* text = LostText(Kit().screen);
  [[maybe_unused]] const auto written =
      write(STDERR_FILENO, text, std::char_traits<char>::length(text));
  _exit(1);
}

void ScreenFailed(ScreenFault fault) {
  const std::string text = FaultText(Kit().screen, fault);
  [[maybe_unused]] const auto written = write(STDERR_FILENO, text.data(), text.size());
  _exit(1);
}

SimpleWindow::SimpleWindow(std::string title, float widthCm, float heightCm, Position position)
    : title_(std::move(title)), widthCm_(widthCm), heightCm_(heightCm), position_(position) {}

SimpleWindow::~SimpleWindow() { Close(); }

void SimpleWindow::Open() {
  const Platform* platform = Kit().platform;
  if (native_ || !platform) return;
  const WindowPlacement placement{PlacementPixels(position_.x), PlacementPixels(position_.y),
                                  SizePixels(widthCm_), SizePixels(heightCm_)};
  const NativeWindow made = platform->OpenNativeWindow(title_, placement);
  if (!made.state) return;
  // The drawing area the system gave the window, which may not be the one
  // asked for (a tiling window manager's); the plot is laid out in it.
  const bool sized = made.width > 0 && made.height > 0;
  native_ = std::make_unique<Native>(made, sized ? made.width : placement.width,
                                     sized ? made.height : placement.height);
  // Shown white already: only what is drawn from now on needs painting, and
  // that counts as a push: the first figures go with the next ones.
  Kit().openWindows.insert(Kit().openWindows.begin(), {this, native_.get()});
  Kit().lastPush = KitClockNow();
}

void SimpleWindow::Close() {
  if (!native_) return;
  KitState& kit = Kit();
  std::erase_if(kit.openWindows, [this](const OpenWindow& open) { return open.window == this; });
  // After the backend has stopped, its windows are gone with it.
  if (kit.platform) {
    kit.platform->CloseNativeWindow(native_->state);
    if (kit.openWindows.empty()) {
      if (kit.platform->PostQuit)
        kit.platform->PostQuit(0);
      else
        kit.exitCode = 0;
    }
  }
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
  area = Intersection(area, WholeOf(*native_));
  if (area.IsEmpty()) return;
  native_->pending = Union(native_->pending, area);
  if (const Platform* platform = Kit().platform; platform && platform->showsOnlyWhileWaiting)
    return;
  if (KitClockNow() - Kit().lastPush >= PushInterval) ShowPendingDrawing();
}

bool PrepareKitOn(const Platform& platform, std::string& problem) {
  KitState& kit = Kit();
  if (kit.platform) return true;
  kit.screen = platform.screen;
  if (const std::optional<ScreenRefusal> refusal = platform.Start()) {
    problem = RefusalText(platform.screen, *refusal);
    return false;
  }
  kit.platform = &platform;
  if (!kit.measured) {
    PixelsPerCm = PixelsPerCmForScreen(platform.ScreenWidthPixels());
    kit.measured = true;
  }
  return true;
}

bool PrepareKit(std::string& problem) {
  if (Kit().platform) return true;
  const Platform* platform = ChoosePlatform();
  if (!platform) {
    problem = NoScreenText();
    return false;
  }
  return PrepareKitOn(*platform, problem);
}

void ShowPendingDrawing() {
  KitState& kit = Kit();
  if (!kit.platform) return;
  for (OpenWindow& open : kit.openWindows) Push(*open.native);
  kit.platform->Flush();
  kit.lastPush = KitClockNow();
}

int RunEventLoop() {
  // With no window, no close can ever end the run.
  if (Kit().openWindows.empty()) return 0;
  KitState& kit = Kit();
  int exitCode = 0;
  do {
    ShowPendingDrawing();
  } while (kit.platform->DispatchEvents(exitCode) && !kit.exitCode);
  return kit.exitCode.value_or(exitCode);
}

void ShutDownKit() {
  KitState& kit = Kit();
  while (!kit.openWindows.empty()) kit.openWindows.front().window->Close();
  if (kit.platform) kit.platform->Stop();
  kit.platform = nullptr;
  kit.exitCode.reset();
}
