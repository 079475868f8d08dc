// The kit's windows, written once for every platform: the list of open
// windows, their backing copies, merging what is drawn and pushing it to the
// screen at most every 10 ms (and before every wait, and when a plot is
// done), the sizes and places in pixels, repainting, and the end of the run
// when the last window closes. A backend (kit/platform.h) does the rest.
#include <algorithm>
#include <chrono>
#include <vector>

#include "kit/ezwin.h"
#include "kit/platform.h"

int PixelsPerCm = 1;

struct SimpleWindow::Native {
  PlatformWindow* window;
  Canvas canvas;
  int widthPixels;  // the drawing area's recorded size
  int heightPixels;
  int xPixels = 0;  // the drawing area's recorded place on the screen
  int yPixels = 0;
  PixelRect pending;  // drawn, not yet pushed to the screen

  Native(PlatformWindow* w, int width, int height)
      : window(w), canvas(width, height), widthPixels(width), heightPixels(height) {}
};

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto PushInterval = std::chrono::milliseconds(10);

struct OpenWindow {
  SimpleWindow* window;
  SimpleWindow::Native* native;
};

struct KitState {
  const Platform* platform = nullptr;  // while prepared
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
  Kit().platform->Paint(native.window, native.canvas, native.pending);
  native.pending = {};
}

void RecordSize(SimpleWindow::Native& native, int widthPixels, int heightPixels) {
  if (Kit().platform->IsMinimised(native.window) || widthPixels <= 0 || heightPixels <= 0) return;
  native.widthPixels = widthPixels;
  native.heightPixels = heightPixels;
  // The backing copy only grows: shrinking and growing again loses nothing.
  const int keptWidth = std::max(native.canvas.Width(), widthPixels);
  const int keptHeight = std::max(native.canvas.Height(), heightPixels);
  if (keptWidth != native.canvas.Width() || keptHeight != native.canvas.Height())
    native.canvas.Resize(keptWidth, keptHeight);
}

OpenWindow* FindOpenWindow(const PlatformWindow* window) {
  for (OpenWindow& open : Kit().openWindows)
    if (open.native->window == window) return &open;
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
      [[fallthrough]];
    case WindowEventKind::Exposed:
      native.pending = WholeOf(native);
      Push(native);
      break;
    case WindowEventKind::Moved:
      native.xPixels = event.x;
      native.yPixels = event.y;
      break;
    case WindowEventKind::CloseAsked:
      open->window->Close();
      break;
  }
}

SimpleWindow::SimpleWindow(std::string title, float widthCm, float heightCm, Position position)
    : title_(std::move(title)), widthCm_(widthCm), heightCm_(heightCm), position_(position) {}

SimpleWindow::~SimpleWindow() { Close(); }

void SimpleWindow::Open() {
  const Platform* platform = Kit().platform;
  if (native_ || !platform) return;
  const WindowPlacement placement{PlacementPixels(position_.x), PlacementPixels(position_.y),
                                  SizePixels(widthCm_), SizePixels(heightCm_)};
  PlatformWindow* window = platform->OpenNativeWindow(title_, placement);
  if (!window) return;
  native_ = std::make_unique<Native>(window, placement.width, placement.height);
  Kit().openWindows.insert(Kit().openWindows.begin(), {this, native_.get()});
  native_->pending = WholeOf(*native_);
  Push(*native_);
}

void SimpleWindow::Close() {
  if (!native_) return;
  KitState& kit = Kit();
  std::erase_if(kit.openWindows, [this](const OpenWindow& open) { return open.window == this; });
  // After the backend has stopped, its windows are gone with it.
  if (kit.platform) {
    kit.platform->CloseNativeWindow(native_->window);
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
  if (Clock::now() - Kit().lastPush >= PushInterval) ShowPendingDrawing();
}

bool PrepareKit(std::string& problem) {
  KitState& kit = Kit();
  if (kit.platform) return true;
  const Platform* platform = ChoosePlatform(problem);
  if (!platform || !platform->Start(problem)) return false;
  kit.platform = platform;
  if (!kit.measured) {
    PixelsPerCm = PixelsPerCmForScreen(platform->ScreenWidthPixels());
    kit.measured = true;
  }
  return true;
}

void ShowPendingDrawing() {
  KitState& kit = Kit();
  if (!kit.platform) return;
  for (OpenWindow& open : kit.openWindows) Push(*open.native);
  kit.platform->Flush();
  kit.lastPush = Clock::now();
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
