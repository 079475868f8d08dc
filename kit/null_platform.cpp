/*
 * Plays the part of a window system by noting calls in one process-wide NullScreen and replaying
 * scripted events. Opening a window numbers it, painting and closing add to the record, and
 * DispatchEvents hands the next batch to KitWindowEvent. Neither Start nor Stop resets the record,
 * so window numbers and paints carry over from one run to the next unless the caller clears them.
 */
#include "kit/null_platform.h"

namespace {

struct NullWindow final : PlatformWindow {
  int number;
  const Canvas* canvas = nullptr;
};

std::optional<ScreenRefusal> Start() { return std::nullopt; }

int ScreenWidthPixels() { return TheNullScreen().widthPixels; }

NativeWindow OpenNativeWindow(const std::string&, const WindowPlacement& placement) {
  NullScreen& screen = TheNullScreen();
  auto* window = new NullWindow{{}, ++screen.opened};
  const auto [width, height] =
      screen.givenSize.value_or(std::pair{placement.width, placement.height});
  return {.state = window,
          .id = static_cast<NativeId>(window->number),
          .width = width,
          .height = height,
          .settled = !screen.settlesLater};
}

void CloseNativeWindow(PlatformWindow* kitWindow) {
  auto* window = static_cast<NullWindow*>(kitWindow);
  // Reads through the pointer the last Paint stored, so the canvas must outlive this call.
  TheNullScreen().canvasWidthsAtClose.push_back(window->canvas ? window->canvas->Width() : 0);
  delete window;
}

void Paint(PlatformWindow* kitWindow, const Canvas& canvas, PixelRect area) {
  auto* window = static_cast<NullWindow*>(kitWindow);
  window->canvas = &canvas;
  TheNullScreen().paints.push_back({window->number, area});
}

void Flush() {}

bool DispatchEvents(int, int& exitCode) {
  NullScreen& screen = TheNullScreen();
  if (screen.script.empty()) {
    exitCode = NullScriptEnded;
    return false;
  }
  // The batch is taken out of the script before its events are handed on, so the loop does not
  // depend on the script's storage. With two batches, the third call returns false with 99.
  const std::vector<NullEvent> batch = std::move(screen.script.front());
  screen.script.erase(screen.script.begin());
  for (const NullEvent& event : batch)
    KitWindowEvent({static_cast<NativeId>(event.window), event.kind, event.x, event.y, event.area});
  return true;
}

void Stop() {}

}  // namespace

NullScreen& TheNullScreen() {
  static NullScreen screen;
  return screen;
}

const Platform& NullPlatform() {
  static constexpr Platform platform{
      .screen = ScreenKind::Null,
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
