// The contract between the kit's shared code (kit/windows.cpp) and a
// platform backend. A backend makes native windows, shows areas of a backing
// copy in them, measures the screen and waits for the next events, which it
// hands to KitWindowEvent. The window list, the backing copies, merging and
// pushing what is drawn and the centimetre rules are the shared code's.
#pragma once

#include <optional>
#include <string>

#include "kit/canvas.h"

struct PlatformWindow;  // a backend's own native window

struct WindowPlacement {
  // The outer top-left corner on the screen; none: where the system puts it.
  std::optional<int> x;
  std::optional<int> y;
  int width;  // the drawing area
  int height;
};

enum class WindowEventKind {
  Exposed,     // the window's picture is lost: paint it again
  Resized,     // the drawing area is now width x height pixels
  Moved,       // the drawing area is now at x, y on the screen
  CloseAsked,  // the user closed the window
};

struct WindowEvent {
  PlatformWindow* window;
  WindowEventKind kind;
  int x = 0;  // Moved: x, y; Resized: width, height
  int y = 0;
};

// Defined by the shared code; a backend calls it for every event of a
// window it made.
void KitWindowEvent(const WindowEvent& event);

struct Platform {
  // Connects to the screen; false, with the reason, when it cannot be used.
  bool (*Start)(std::string& problem);
  // The screen's width in pixels, for PixelsPerCm.
  int (*ScreenWidthPixels)();
  // A shown native window with a white drawing area; null if none was made.
  PlatformWindow* (*OpenNativeWindow)(const std::string& title, const WindowPlacement& placement);
  void (*CloseNativeWindow)(PlatformWindow* window);
  bool (*IsMinimised)(PlatformWindow* window);
  // Copies the area of the backing copy into the window's drawing area; it
  // shows once Flush has run.
  void (*Paint)(PlatformWindow* window, const Canvas& canvas, PixelRect area);
  void (*Flush)();
  // The last open window has been closed: the run is to end with this exit
  // code once the events before it are handled. Null where the run simply
  // ends then.
  void (*PostQuit)(int exitCode);
  // Waits for the next events and hands them to KitWindowEvent; false, with
  // the exit code, when the platform has ended the run.
  bool (*DispatchEvents)(int& exitCode);
  // Lets go of the screen; nothing of the backend is used afterwards.
  void (*Stop)();
};

// The backend this system uses for the screen it has, chosen when the kit is
// prepared; null, with the reason, when no screen is named.
const Platform* ChoosePlatform(std::string& problem);
