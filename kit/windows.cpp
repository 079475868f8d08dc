// The kit's windows, written once for every platform: the list of open
// windows and each one's record (its backend state, size, scale, place,
// minimised or not, and backing copy), the wait while a window opens for
// the size the system gives it and for the other windows' new sizes,
// merging what is drawn and pushing it to the screen at most every 10 ms
// (and before every wait, and when a plot is done), what an event means
// (a size that has not changed, or a move, repaints nothing; only what the
// system lost is painted again), and the end of the run when the last
// window closes or the screen is lost. A backend (kit/platform.h) does the
// rest.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <utility>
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
  int scale120;     // the pixels per surface unit the backend last told
  int xPixels = 0;  // the drawing area's recorded place on the screen
  int yPixels = 0;
  bool minimised = false;
  PixelRect pending;  // drawn or lost, not yet pushed to the screen

  Native(const NativeWindow& made, int width, int height)
      : state(made.state),
        id(made.id),
        canvas(width, height),
        widthPixels(canvas.Width()),
        heightPixels(canvas.Height()),
        scale120(made.scale120) {}
};

namespace {

using Clock = KitClock;
constexpr auto PushInterval = std::chrono::milliseconds(10);

// The waits while a window opens, the same on every system. A window
// manager or compositor that sizes a new window (i3's tile, sway's after a
// few round trips) does so within a few tens of milliseconds; one that
// never shows it (a hidden workspace) leaves it in the size it has after
// SettleLimit. A tiler resizes the older windows to make room once it has
// shown the new one, i3 in steps: their sizes are awaited until each has
// come and none has for QuietTime, OthersLimit at most, so that the kit
// lays out their plots in them.
constexpr auto SettleLimit = std::chrono::seconds(1);
constexpr auto OthersLimit = std::chrono::milliseconds(250);
constexpr auto QuietTime = std::chrono::milliseconds(20);

struct OpenWindow {
  SimpleWindow* window;
  SimpleWindow::Native* native;
};

// A window being opened: the system's news of it are noted here until the
// kit lays it out.
struct OpeningWindow {
  NativeWindow made;  // with the size it has been given so far
  int xPixels = 0;
  int yPixels = 0;
  bool minimised = false;
  std::vector<NativeId> othersResized{};  // open windows the system resized meanwhile
  int otherSizes = 0;                     // ... and how many sizes of theirs came
};

struct KitState {
  const Platform* platform = nullptr;    // while prepared
  ScreenKind screen = ScreenKind::Null;  // the last one prepared, for ScreenLost
  bool measured = false;
  std::vector<OpenWindow> openWindows;  // newest first
  std::optional<OpeningWindow> opening;
  // Closes asked while a window opens: the program closes no window in the
  // middle of opening one; they are handed over by the event loop.
  std::vector<WindowEvent> heldBack;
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

// The news of the window being opened, or of another window meanwhile.
void NoteWhileOpening(OpeningWindow& opening, const WindowEvent& event) {
  NativeWindow& made = opening.made;
  if (event.window != made.id) {
    if (event.kind != WindowEventKind::Resized || !FindOpenWindow(event.window)) return;
    if (std::find(opening.othersResized.begin(), opening.othersResized.end(), event.window) ==
        opening.othersResized.end())
      opening.othersResized.push_back(event.window);
    ++opening.otherSizes;
    return;
  }
  switch (event.kind) {
    case WindowEventKind::Resized:
      if (event.x <= 0 || event.y <= 0) break;
      made.width = std::min(event.x, MaxWindowPixels);
      made.height = std::min(event.y, MaxWindowPixels);
      made.scale120 = event.scale120;
      break;
    case WindowEventKind::Moved:
      opening.xPixels = event.x;
      opening.yPixels = event.y;
      break;
    case WindowEventKind::Minimised:
      opening.minimised = true;
      break;
    case WindowEventKind::Restored:
      opening.minimised = false;
      break;
    case WindowEventKind::Settled:
      made.settled = true;
      break;
    case WindowEventKind::Lost:        // white still: nothing to paint
    case WindowEventKind::CloseAsked:  // held back by the caller
      break;
  }
}

int MsUntil(Clock::time_point deadline) {
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return static_cast<int>(
      std::clamp<long long>(left, 0, SettleLimit / std::chrono::milliseconds(1)));
}

// Whether the system gave a window another size than the one asked for, on
// either side: a window manager that sized it itself, as a tiler does.
bool SizedBySystem(const WindowPlacement& asked, const NativeWindow& made) {
  return made.width != asked.width || made.height != asked.height;
}

// Waits for the system to settle the size of the window being opened, and,
// where the system sized it, for the other windows' new sizes; the news of
// the other windows reach their records at once, before their plots are laid
// out anew. These waits are on the real clock, as the backend's are.
void AwaitSettledSize(const Platform& platform, const WindowPlacement& asked) {
  OpeningWindow& opening = *Kit().opening;
  int exitCode = 0;
  bool more = true;  // the backend may still have news
  const auto settleBy = Clock::now() + SettleLimit;
  while (more && !opening.made.settled && Clock::now() < settleBy)
    more = platform.DispatchEvents(MsUntil(settleBy), exitCode);
  const std::size_t awaited = Kit().openWindows.size();
  if (!SizedBySystem(asked, opening.made) || awaited == 0) return;
  const auto waitBy = Clock::now() + OthersLimit;
  auto lastNews = Clock::now();
  for (int sizes = opening.otherSizes; more;) {
    if (opening.otherSizes != sizes) {
      sizes = opening.otherSizes;
      lastNews = Clock::now();
    }
    const bool allCame = opening.othersResized.size() >= awaited;
    const auto until = allCame ? std::min(lastNews + QuietTime, waitBy) : waitBy;
    if (Clock::now() >= until) return;
    more = platform.DispatchEvents(MsUntil(until), exitCode);
  }
}

}  // namespace

void KitWindowEvent(const WindowEvent& event) {
  KitState& kit = Kit();
  if (kit.opening) {
    if (event.kind == WindowEventKind::CloseAsked) {
      kit.heldBack.push_back(event);
      return;
    }
    NoteWhileOpening(*kit.opening, event);
    if (event.window == kit.opening->made.id) return;
  }
  OpenWindow* open = FindOpenWindow(event.window);
  if (!open) return;  // a late event for a window already closed
  SimpleWindow::Native& native = *open->native;
  switch (event.kind) {
    case WindowEventKind::Resized:
      RecordSize(native, event.x, event.y);
      native.scale120 = event.scale120;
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
    case WindowEventKind::Settled:  // an open window's size counts as it comes
      break;
  }
}

PlatformWindow* FindPlatformWindow(NativeId id) {
  if (const auto& opening = Kit().opening; opening && opening->made.id == id)
    return opening->made.state;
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
  const NativeWindow shown = platform->OpenNativeWindow(title_, placement);
  if (!shown.state) return;
  KitState& kit = Kit();
  kit.opening = OpeningWindow{.made = shown};
  AwaitSettledSize(*platform, placement);
  const OpeningWindow opened = std::move(*kit.opening);
  kit.opening.reset();
  // The drawing area the system gave the window, which may not be the one
  // asked for (a tiling window manager's); the plot is laid out in it.
  const NativeWindow& made = opened.made;
  const bool sized = made.width > 0 && made.height > 0;
  native_ = std::make_unique<Native>(made, sized ? made.width : placement.width,
                                     sized ? made.height : placement.height);
  native_->xPixels = opened.xPixels;
  native_->yPixels = opened.yPixels;
  native_->minimised = opened.minimised;
  // Shown white already: only what is drawn from now on needs painting, and
  // that counts as a push: the first figures go with the next ones.
  kit.openWindows.insert(kit.openWindows.begin(), {this, native_.get()});
  kit.lastPush = KitClockNow();
}

void SimpleWindow::Close() {
  if (!native_) return;
  KitState& kit = Kit();
  std::erase_if(kit.openWindows, [this](const OpenWindow& open) { return open.window == this; });
  // After the backend has stopped, its windows are gone with it. The
  // backing copy goes only once the backend has closed the window: until
  // then it may still read it (kit/platform.h, Paint).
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

namespace {

// The kit on that backend, or why its screen refuses; a backend that
// refuses has let go of its screen already.
std::optional<ScreenRefusal> StartOn(const Platform& platform) {
  KitState& kit = Kit();
  kit.screen = platform.screen;
  if (std::optional<ScreenRefusal> refusal = platform.Start()) return refusal;
  kit.platform = &platform;
  if (!kit.measured) {
    PixelsPerCm = PixelsPerCmForScreen(platform.ScreenWidthPixels());
    kit.measured = true;
  }
  return std::nullopt;
}

}  // namespace

bool PrepareKitOn(const Platform& platform, std::string& problem) {
  return PrepareKitOnFirstOf({&platform}, problem);
}

bool PrepareKitOnFirstOf(const std::vector<const Platform*>& platforms, std::string& problem) {
  if (Kit().platform) return true;
  if (platforms.empty()) {
    problem = NoScreenText();
    return false;
  }
  std::vector<ScreenTried> refused;
  for (const Platform* platform : platforms) {
    std::optional<ScreenRefusal> refusal = StartOn(*platform);
    if (!refusal) return true;
    refused.push_back({platform->screen, std::move(*refusal)});
  }
  problem = RefusalText(refused);
  return false;
}

bool PrepareKit(std::string& problem) { return PrepareKitOnFirstOf(ChoosePlatforms(), problem); }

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
  for (;;) {
    std::vector<WindowEvent> heldBack;
    heldBack.swap(kit.heldBack);
    for (const WindowEvent& event : heldBack) KitWindowEvent(event);
    if (kit.exitCode) break;
    ShowPendingDrawing();
    if (!kit.platform->DispatchEvents(-1, exitCode) || kit.exitCode) break;
  }
  return kit.exitCode.value_or(exitCode);
}

void ShutDownKit() {
  KitState& kit = Kit();
  while (!kit.openWindows.empty()) kit.openWindows.front().window->Close();
  if (kit.platform) kit.platform->Stop();
  kit.platform = nullptr;
  kit.heldBack.clear();
  kit.exitCode.reset();
}
