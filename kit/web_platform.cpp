// The kit's backend for a web page, in WebAssembly. The page's own script
// (kit/web/page.js, reached here as Module.page) is the screen and the
// console: each window is an in-page window with a canvas, and the page
// hands the program window events and typed lines (kit/web_input.cpp).
// Every wait is an await on the page (Asyncify), so the page stays
// responsive while the program waits for a line or for a window to close;
// no threads.
//
// The page is never refused and never lost: Start cannot fail, and no
// event says the screen is gone. A canvas keeps its picture when covered,
// so no area is ever reported lost either.
#include "kit/web_platform.h"

#include <emscripten.h>

#include <cstdint>
#include <vector>

#include "kit/web_input.h"
#include "kit/web_output.h"

// clang-format off
EM_JS(int, PageScreenWidthPixels, (), {
  return Module.page.screenWidthPixels();
});

// Newer emscriptens bring in only the runtime functions that the code
// names as needed (older ones always have UTF8ToString).
#ifdef EM_JS_DEPS
EM_JS_DEPS(PageOpenWindow, "$UTF8ToString");
#endif
EM_JS(int, PageOpenWindow, (const char* title, int hasPlace, int x, int y, int width, int height), {
  return Module.page.openWindow(UTF8ToString(title), hasPlace ? { x: x, y: y } : null, width, height);
});

EM_JS(void, PageCloseWindow, (int id), {
  Module.page.closeWindow(id);
});

EM_JS(void, PagePaint, (int id, const std::uint8_t* rgba, int x, int y, int width, int height), {
  Module.page.paint(id, HEAPU8.subarray(rgba, rgba + width * height * 4), x, y, width, height);
});

// Waits until the page has window events; each is taken with PageTakeEvent.
EM_ASYNC_JS(void, PageAwaitEvents, (), {
  await Module.page.windowEvents();
});

// The next pending event into the four ints at `event` (kind, window, x, y);
// false when none is left.
EM_JS(int, PageTakeEvent, (int* event), {
  const next = Module.page.takeWindowEvent();
  if (!next) return 0;
  HEAP32.set([next.kind, next.window, next.x, next.y], event >> 2);
  return 1;
});
// clang-format on

namespace {

struct WebWindow final : PlatformWindow {
  int id;
};

// Kinds as the page names them (kit/web/windows.js, WindowEvents).
constexpr int PageCloseAsked = 1;
constexpr int PageMoved = 2;

std::optional<ScreenRefusal> Start() {
  WriteStandardOutputToPage();
  ReadStandardInputFromPage();
  return std::nullopt;
}

int ScreenWidthPixels() { return PageScreenWidthPixels(); }

NativeWindow OpenNativeWindow(const std::string& title, const WindowPlacement& placement) {
  const bool hasPlace = placement.x && placement.y;
  const int id = PageOpenWindow(title.c_str(), hasPlace, placement.x.value_or(0),
                                placement.y.value_or(0), placement.width, placement.height);
  // The page gives a window the drawing area it asks for, at once.
  return {.state = new WebWindow{{}, id},
          .id = static_cast<NativeId>(id),
          .width = placement.width,
          .height = placement.height,
          .settled = true};
}

void CloseNativeWindow(PlatformWindow* window) {
  auto* own = static_cast<WebWindow*>(window);
  PageCloseWindow(own->id);
  delete own;
}

void Paint(PlatformWindow* kitWindow, const Canvas& canvas, PixelRect area) {
  auto* window = static_cast<WebWindow*>(kitWindow);
  const int width = area.right - area.left;
  const int height = area.bottom - area.top;
  static std::vector<std::uint8_t> rgba;
  rgba.resize(static_cast<std::size_t>(width) * height * 4);
  std::uint8_t* out = rgba.data();
  for (int y = area.top; y < area.bottom; ++y) {
    const std::uint32_t* row = canvas.Pixels() + static_cast<std::size_t>(y) * canvas.Width();
    for (int x = area.left; x < area.right; ++x) {
      const std::uint32_t pixel = row[x];
      *out++ = static_cast<std::uint8_t>(pixel >> 16);
      *out++ = static_cast<std::uint8_t>(pixel >> 8);
      *out++ = static_cast<std::uint8_t>(pixel);
      *out++ = 255;
    }
  }
  PagePaint(window->id, rgba.data(), area.left, area.top, width, height);
}

// What is painted shows when the program next waits and the page draws.
void Flush() {}

// Its windows are settled when made: every wait is for the page's next
// events.
bool DispatchEvents(int, int&) {
  HandOverOutput();
  PageAwaitEvents();
  int event[4];
  while (PageTakeEvent(event)) {
    switch (event[0]) {
      case PageCloseAsked:
        KitWindowEvent(
            {.window = static_cast<NativeId>(event[1]), .kind = WindowEventKind::CloseAsked});
        break;
      case PageMoved:
        KitWindowEvent({.window = static_cast<NativeId>(event[1]),
                        .kind = WindowEventKind::Moved,
                        .x = event[2],
                        .y = event[3]});
        break;
    }
  }
  return true;
}

void Stop() {}

}  // namespace

const Platform& WebPlatform() {
  static constexpr Platform platform{
      .screen = ScreenKind::Web,
      .showsOnlyWhileWaiting = true,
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
