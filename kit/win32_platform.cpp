// The kit on Windows, over Win32 itself. What this file handles:
// - start: the process is DPI-aware, so that pixels are the screen's own;
//   the window class "SimpleWindowClass" (redrawn on resizing, the kit's
//   window procedure, the standard icon and arrow cursor, a white
//   background);
// - screen: a temporary 4 x 4 window "Untitled", shown, whose device context
//   gives the screen's width (HORZRES); it never enters the kit's list;
// - placement: the outer corner at the position (CW_USEDEFAULT without
//   one), the outer size made from the drawing area's by AdjustWindowRect;
//   the drawing area the window got is its client rectangle once made and
//   shown (Windows keeps a window within the screen);
// - painting: the area of the backing copy, a top-down 32-bit DIB as it is,
//   straight onto the window's device context;
// - the window procedure: WM_PAINT reports the area to paint again, WM_MOVE
//   the place, WM_SIZE the size or the minimising, WM_DESTROY the close;
//   everything else, and every message of a window not in the list, goes to
//   DefWindowProcA;
// - the loop: GetMessageA, TranslateMessage, DispatchMessageA until the quit
//   message, posted with 0 when the last window has been closed;
// - CTRL-C: the console's default handling ends the process.
#include "kit/win32_platform.h"

#include <windows.h>

namespace {

struct Win32Window final : PlatformWindow {
  HWND handle;
  bool destroying = false;  // WM_DESTROY has arrived: Windows is destroying it
};

constexpr const char* ClassName = "SimpleWindowClass";
constexpr DWORD Style = WS_OVERLAPPEDWINDOW;

struct Win32State {
  HINSTANCE instance = nullptr;
};

Win32State& Win32() {
  static Win32State* state = new Win32State;
  return *state;
}

NativeId IdOf(HWND handle) { return reinterpret_cast<NativeId>(handle); }

LRESULT CALLBACK WindowProcedure(HWND handle, UINT message, WPARAM wParam, LPARAM lParam) {
  const NativeId id = IdOf(handle);
  auto* window = static_cast<Win32Window*>(FindPlatformWindow(id));
  if (!window) return DefWindowProcA(handle, message, wParam, lParam);
  switch (message) {
    case WM_PAINT: {
      PAINTSTRUCT paint;
      BeginPaint(handle, &paint);
      const RECT& lost = paint.rcPaint;
      KitWindowEvent({.window = id,
                      .kind = WindowEventKind::Lost,
                      .area = {lost.left, lost.top, lost.right, lost.bottom}});
      EndPaint(handle, &paint);
      return 0;
    }
    case WM_MOVE:
      KitWindowEvent({id, WindowEventKind::Moved, static_cast<short>(LOWORD(lParam)),
                      static_cast<short>(HIWORD(lParam))});
      return 0;
    case WM_SIZE:
      if (wParam == SIZE_MINIMIZED) {
        KitWindowEvent({id, WindowEventKind::Minimised});
      } else {
        KitWindowEvent({id, WindowEventKind::Restored});
        KitWindowEvent({id, WindowEventKind::Resized, LOWORD(lParam), HIWORD(lParam)});
      }
      return 0;
    case WM_DESTROY:
      // The kit closes the window object, which must not destroy it again.
      window->destroying = true;
      KitWindowEvent({id, WindowEventKind::CloseAsked});
      return 0;
    default:
      return DefWindowProcA(handle, message, wParam, lParam);
  }
}

std::optional<ScreenRefusal> Start() {
  Win32State& win32 = Win32();
  SetProcessDPIAware();
  win32.instance = GetModuleHandleA(nullptr);
  WNDCLASSA windowClass{};
  windowClass.style = CS_HREDRAW | CS_VREDRAW;
  windowClass.lpfnWndProc = WindowProcedure;
  windowClass.hInstance = win32.instance;
  windowClass.hIcon = LoadIconA(nullptr, IDI_APPLICATION);
  windowClass.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
  windowClass.lpszClassName = ClassName;
  RegisterClassA(&windowClass);  // its result does not matter: windows of it may fail instead
  return std::nullopt;
}

int ScreenWidthPixels() {
  HWND temporary = CreateWindowExA(0, ClassName, "Untitled", Style, 0, 0, 4, 4, nullptr, nullptr,
                                   Win32().instance, nullptr);
  ShowWindow(temporary, SW_SHOWNORMAL);
  HDC context = GetDC(temporary);  // the screen's, if the window was not made
  const int width = GetDeviceCaps(context, HORZRES);
  ReleaseDC(temporary, context);
  if (temporary) DestroyWindow(temporary);
  return width;
}

NativeWindow OpenNativeWindow(const std::string& title, const WindowPlacement& placement) {
  RECT outer{0, 0, placement.width, placement.height};
  AdjustWindowRect(&outer, Style, FALSE);
  const bool placed = placement.x && placement.y;
  HWND handle =
      CreateWindowExA(0, ClassName, title.c_str(), Style, placed ? *placement.x : CW_USEDEFAULT,
                      placed ? *placement.y : CW_USEDEFAULT, outer.right - outer.left,
                      outer.bottom - outer.top, nullptr, nullptr, Win32().instance, nullptr);
  if (!handle) return {};
  ShowWindow(handle, SW_SHOWNORMAL);
  RECT client{};
  GetClientRect(handle, &client);
  // Shown and sized once ShowWindow has returned: settled.
  return {.state = new Win32Window{{}, handle},
          .id = IdOf(handle),
          .width = client.right - client.left,
          .height = client.bottom - client.top,
          .settled = true};
}

void CloseNativeWindow(PlatformWindow* kitWindow) {
  auto* window = static_cast<Win32Window*>(kitWindow);
  if (!window->destroying) ::DestroyWindow(window->handle);
  delete window;
}

void Paint(PlatformWindow* kitWindow, const Canvas& canvas, PixelRect area) {
  auto* window = static_cast<Win32Window*>(kitWindow);
  const int width = area.right - area.left;
  const int height = area.bottom - area.top;
  // The rows of the area, as a top-down DIB as wide as the backing copy.
  BITMAPINFO picture{};
  picture.bmiHeader.biSize = sizeof picture.bmiHeader;
  picture.bmiHeader.biWidth = canvas.Width();
  picture.bmiHeader.biHeight = -height;
  picture.bmiHeader.biPlanes = 1;
  picture.bmiHeader.biBitCount = 32;
  picture.bmiHeader.biCompression = BI_RGB;
  const std::uint32_t* rows = canvas.Pixels() + std::size_t(area.top) * canvas.Width();
  HDC context = GetDC(window->handle);
  SetDIBitsToDevice(context, area.left, area.top, static_cast<DWORD>(width),
                    static_cast<DWORD>(height), area.left, 0, 0, static_cast<UINT>(height), rows,
                    &picture, DIB_RGB_COLORS);
  ReleaseDC(window->handle, context);
}

void Flush() { GdiFlush(); }

void PostQuit(int exitCode) { PostQuitMessage(exitCode); }

// Its windows are settled when made: never asked to wait for less than
// the next message.
bool DispatchEvents(int, int& exitCode) {
  MSG message;
  const BOOL result = GetMessageA(&message, nullptr, 0, 0);
  if (result == 0 || result == -1) {
    exitCode = result == 0 ? static_cast<int>(message.wParam) : 1;
    return false;
  }
  TranslateMessage(&message);
  DispatchMessageA(&message);
  return true;
}

void Stop() {}

}  // namespace

const Platform& Win32Platform() {
  static constexpr Platform platform{
      .screen = ScreenKind::Windows,
      .Start = Start,
      .ScreenWidthPixels = ScreenWidthPixels,
      .OpenNativeWindow = OpenNativeWindow,
      .CloseNativeWindow = CloseNativeWindow,
      .Paint = Paint,
      .Flush = Flush,
      .PostQuit = PostQuit,
      .DispatchEvents = DispatchEvents,
      .Stop = Stop,
  };
  return platform;
}
