// The contract between the kit's shared code and a platform backend. A
// backend makes native windows, shows areas of a backing copy in them,
// measures the screen and waits for the next events. It reports facts: the
// size the system gave a window, an area the system lost, a move, a close
// asked for, a screen that is gone. The shared code (kit/windows.cpp) keeps
// the window list and each window's record, and decides what a fact means:
// a repaint, a new layout, the end of the run, and the words a user reads.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "kit/canvas.h"
#include "kit/surface_scale.h"

// A backend's own state of one native window. Each backend derives its own
// window type from this, in a namespace of its own, so that no two backends
// define one type twice. The backend makes a window in OpenNativeWindow and
// frees it in CloseNativeWindow; the shared code only holds the pointer in
// between.
struct PlatformWindow {};

// A backend's name for one of its windows, as its events carry it: an X
// window id, a Wayland surface's address, a window handle.
using NativeId = std::uintptr_t;

struct WindowPlacement {
  // The outer top-left corner on the screen; none: where the system puts it.
  std::optional<int> x;
  std::optional<int> y;
  int width;  // the drawing area asked for
  int height;
};

// A native window as the system made it and first showed it.
struct NativeWindow {
  PlatformWindow* state = nullptr;  // null: no window was made
  NativeId id = 0;
  int width = 0;  // the drawing area the system gave it so far, in pixels
  int height = 0;
  // The system has sized and shown it already (Windows, a page); else the
  // backend reports Settled once it has, and its sizes until then.
  bool settled = false;
  // The kit's pixels per surface unit, in 120ths, as the system tells it.
  // Sizes here and in events are pixels; a system that sizes windows in
  // units of its own (Wayland's, a Mac's points) has them turned at this
  // scale by kit/surface_scale.h, never by arithmetic of the backend's own.
  int scale120 = OnePixelPerUnit120;
};

enum class WindowEventKind {
  Resized,     // the system gave the drawing area x by y pixels
  Lost,        // the system lost this area of the window's picture
  Moved,       // the drawing area is now at x, y on the screen
  Minimised,   // the window is an icon now, or hidden
  Restored,    // the window is shown again
  CloseAsked,  // the user asked to close the window
  // The system has sized and shown a window it is opening: the window
  // manager's or compositor's size (a tile) has come, or nothing more is
  // to come for it.
  Settled,
};

struct WindowEvent {
  NativeId window;
  WindowEventKind kind;
  int x = 0;                          // Moved: the place; Resized: the width
  int y = 0;                          // ... and the height
  PixelRect area{};                   // Lost
  int scale120 = OnePixelPerUnit120;  // Resized: the window's scale, as above
};

// Defined by the shared code; a backend calls it for every event of a
// window it made, also for windows the kit may have closed meanwhile.
void KitWindowEvent(const WindowEvent& event);

// The backend's state of the kit's open window with that id; null for any
// other id (a window already closed, or not the kit's).
PlatformWindow* FindPlatformWindow(NativeId id);

enum class ScreenKind { X11, Wayland, Windows, Web, Null };

// Why a backend cannot use the screen it was pointed at.
struct ScreenRefusal {
  enum class Reason {
    NotAnswering,  // no connection could be made
    NoTrueColour,  // X11: the screen's default visual cannot show the picture
    Lacking,       // it answers, but lacks what the kit needs
  };
  Reason reason;
  std::string screenName{};   // DISPLAY's or WAYLAND_DISPLAY's value
  int depth = 0;              // NoTrueColour: the default visual's depth
  std::string visualClass{};  // ... and its class (PseudoColor, DirectColor, ...)
  std::string lacking{};      // Lacking: what it lacks, as the system names it
};

// Why a backend cannot go on with a screen that is still there.
enum class ScreenFault {
  WindowNotShown,  // the system never showed a window it was asked for
  NoMemory,        // the memory for a window's picture cannot be had
};

// The connection with the screen broke: one line on standard error and the
// process ends with exit code 1 at once, without static destructors, which
// would talk to the dead connection. Safe in a signal handler: it writes a
// line made beforehand and allocates nothing.
[[noreturn]] void ScreenLost();
// The same for a screen the backend cannot go on with, saying why. Not for
// a signal handler: the line is built when it is called.
[[noreturn]] void ScreenFailed(ScreenFault fault);

// A backend's table, filled by field name.
struct Platform {
  ScreenKind screen;
  // What is painted shows only once the program waits for events (a web
  // page draws between its tasks): the shared code then pushes the drawing
  // before each wait only, and reads no clock while drawing.
  bool showsOnlyWhileWaiting = false;
  // Connects to the screen; the refusal when it cannot be used.
  std::optional<ScreenRefusal> (*Start)();
  // The screen's width in pixels, for PixelsPerCm.
  int (*ScreenWidthPixels)();
  // A native window with a white drawing area, asked to be shown, and the
  // size the system has given it so far. Until it is settled, its events
  // (also those of a window manager that sizes it) go to KitWindowEvent as
  // any window's; the shared code decides how long to wait for them.
  NativeWindow (*OpenNativeWindow)(const std::string& title, const WindowPlacement& placement);
  void (*CloseNativeWindow)(PlatformWindow* window);
  // Copies the area of the backing copy into the window's drawing area; it
  // shows once Flush has run. The area lies within the canvas and is never
  // empty. The canvas is the window's backing copy: it stays at this address
  // until CloseNativeWindow of the window has returned, so a backend may keep
  // it and read it again until then (for a picture that waits for the system
  // to free a buffer), never after; its size may grow between calls.
  void (*Paint)(PlatformWindow* window, const Canvas& canvas, PixelRect area);
  void (*Flush)();
  // The last open window has been closed: the run is to end with this exit
  // code once the events before it are handled. Null where the run simply
  // ends then.
  void (*PostQuit)(int exitCode);
  // Waits for the next events, timeoutMs at most (-1: as long as it takes),
  // and hands them to KitWindowEvent; false, with the exit code, when the
  // platform has ended the run, or nothing more is to come. A backend whose
  // windows are all settled when made is only ever asked to wait with -1.
  bool (*DispatchEvents)(int timeoutMs, int& exitCode);
  // Lets go of the screen; nothing of the backend is used afterwards.
  void (*Stop)();
};

// The backends for the screens this system names, in the order they are
// tried; none where it names none (kit/platform_choice.cpp, for every
// system).
std::vector<const Platform*> ChoosePlatforms();

// PrepareKit on the given backend rather than the system's (the tests' null
// one).
bool PrepareKitOn(const Platform& platform, std::string& problem);
// PrepareKit on the first of the given backends whose screen takes the
// kit, tried in order; where each refuses, the problem names every screen
// tried and why.
bool PrepareKitOnFirstOf(const std::vector<const Platform*>& platforms, std::string& problem);
