// The Wayland backend's own state, shared by its files: a window of the
// kit's, the outputs, the connection and what was bound from it, and the
// functions one file of the backend offers the others. Not the kit's API.
#pragma once

#include <libdecor.h>
#include <poll.h>
#include <wayland-client.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "fractional-scale-v1-client.h"
#include "kit/platform.h"
#include "kit/wayland_sizes.h"
#include "viewporter-client.h"
#include "xdg-decoration-unstable-v1-client.h"
#include "xdg-output-unstable-v1-client.h"
#include "xdg-shell-client.h"

namespace wayland {

struct WaylandWindow final : PlatformWindow, WindowSizes {
  struct Buffer {
    wl_buffer* buffer = nullptr;
    std::uint32_t* pixels = nullptr;
    std::size_t bytes = 0;
    int width = 0;  // pixels
    int height = 0;
    int scale = 1;      // the surface's buffer scale it is made for
    bool held = false;  // attached, and not released by the compositor yet
    PixelRect stale{};  // painted since these pixels were brought up to date
  };

  NativeId id = 0;
  // Its buffers must have the size configured, as maximized or full screen.
  bool exactSize = false;
  wl_surface* surface = nullptr;
  // Where the compositor offers fractional scales.
  wp_viewport* viewport = nullptr;
  wp_fractional_scale_v1* fractionalScale = nullptr;
  bool scaleTold = false;                // its preferred scale has come
  std::vector<std::uint32_t> outputsOn;  // the registry's names of the outputs it is on
  // The kit's own toplevel, where the compositor offers decorations ...
  xdg_surface* shellSurface = nullptr;
  xdg_toplevel* toplevel = nullptr;
  zxdg_toplevel_decoration_v1* decoration = nullptr;
  std::uint32_t decorationMode = 0;  // the compositor's answer; 0: none yet
  // Its first configure came with a client-side answer: not acknowledged
  // yet, until the kit knows whether libdecor's frame takes its place.
  bool frameWanted = false;
  std::uint32_t unackedSerial = 0;
  int offeredWidth = 0;  // its last configure's size, in surface units; 0: none
  int offeredHeight = 0;
  bool offeredExactly = false;  // ... to be kept exactly: maximized or full screen
  // ... or else libdecor's frame.
  libdecor_frame* frame = nullptr;
  bool hidden = false;  // closed, its frame kept until the connection ends
  bool configured = false;
  // The compositor has put it on an output, or given it both sides since it
  // was first shown: its size is settled.
  bool shown = false;
  bool presenting = false;  // in Present, which takes the releases it reads itself
  std::array<Buffer, 2> buffers{};
  PixelRect unshown{};  // painted, waiting for a buffer
  int shownWidth = 0;   // the last buffer attached
  int shownHeight = 0;
  int shownScale = 1;
  int shownViewWidth = 0;  // the viewport's last size
  int shownViewHeight = 0;
  // The kit's backing copy, from the first paint until the window is
  // closed, as the Paint contract allows (kit/platform.h).
  const Canvas* canvas = nullptr;

  PixelRect Whole() const { return {0, 0, width, height}; }
};

using Buffer = WaylandWindow::Buffer;
using Clock = std::chrono::steady_clock;

constexpr auto AnswerLimit = std::chrono::seconds(5);  // to a round trip, a first configure

struct Output : OutputSize {
  wl_output* output = nullptr;
  zxdg_output_v1* units = nullptr;  // telling its size in surface units
  std::uint32_t name = 0;           // the registry's
  std::uint32_t version = 0;
};

struct WaylandState {
  wl_display* display = nullptr;
  wl_registry* registry = nullptr;
  wl_compositor* compositor = nullptr;
  std::uint32_t compositorVersion = 0;
  wl_shm* shm = nullptr;
  bool seatOffered = false;  // a wl_seat among the globals, never bound: no input is read
  // The registry's names of xdg_wm_base and of xdg-decoration's manager,
  // bound once all globals are known: libdecor binds the first itself.
  std::optional<std::uint32_t> shellName;
  std::uint32_t shellVersion = 1;
  std::optional<std::uint32_t> decorationsName;
  xdg_wm_base* shell = nullptr;  // with decorations, for the kit's own toplevels
  zxdg_decoration_manager_v1* decorations = nullptr;
  // Fractional scales, used only when both are offered.
  wp_viewporter* viewporter = nullptr;
  wp_fractional_scale_manager_v1* fractionalScales = nullptr;
  // The outputs' sizes in surface units, where offered.
  zxdg_output_manager_v1* outputUnits = nullptr;
  std::vector<std::unique_ptr<Output>> outputs;  // in the order offered
  std::vector<WaylandWindow*> windows;           // open
  std::vector<WaylandWindow*> hiddenWindows;     // closed, their frames kept
  // The buffers' releases, apart from the other events so that a paint can
  // read them without handing the kit an event in the middle of it.
  wl_event_queue* releases = nullptr;
  // For libdecor's frames: without decorations, or where the compositor
  // answers that the client decorates and a plugin of libdecor's loads.
  libdecor* frames = nullptr;
  bool framesTried = false;       // libdecor started for a client-side answer
  std::vector<WindowEvent> news;  // for the kit, after the dispatch
  NativeId lastId = 0;
};

WaylandState& Wayland();

// wayland_connection.cpp: the connection, its globals and outputs.
std::optional<ScreenRefusal> Start();
void Stop();
int ScreenWidthPixels();
// Whether the compositor has hung up or the connection has failed, without
// reading from it.
bool ConnectionLost(wl_display* display);
// libwayland's own words held back, again after a plugin of libdecor's has
// set a handler of its own.
void HoldLibwaylandWords();
constexpr short Broken = POLLHUP | POLLERR | POLLNVAL;
// What the outputs tell of themselves, in the order offered; the bound on
// a window's buffers; the scale its outputs want.
std::vector<OutputSize> OutputSizes(const WaylandState& wl);
PixelBound BufferBound(const WaylandState& wl);
int OutputsScale120(const WaylandState& wl, const WaylandWindow& window);

// wayland_window_events.cpp: what the compositor tells a window.
const wl_surface_listener* SurfaceEvents();
const wp_fractional_scale_v1_listener* FractionalScaleEvents();
bool UpdatePixels(const WaylandState& wl, WaylandWindow& window);
void RescaleAll(WaylandState& wl);
void Configured(WaylandWindow& window, SurfaceSize size);
void CloseAsked(const WaylandWindow& window);

// wayland_buffers.cpp: the buffers, and showing what was painted.
void Present(WaylandState& wl, WaylandWindow& window);
void DestroyBuffer(Buffer& buffer);

// wayland_toplevel.cpp: the kit's own toplevel, decorated by the compositor.
void StartToplevels(WaylandState& wl);
bool MakeToplevel(WaylandState& wl, WaylandWindow& window, const std::string& title);
void KeepToplevel(WaylandWindow& window);
void UnmakeToplevel(WaylandWindow& window);

// wayland_decorations.cpp: libdecor's frames.
bool StartDecorations(WaylandState& wl);
bool MakeFrame(WaylandState& wl, WaylandWindow& window, const std::string& title);
bool FrameInstead(WaylandState& wl, WaylandWindow& window, const std::string& title);
void CommitFrameSize(WaylandWindow& window);
bool HideFrame(WaylandState& wl, WaylandWindow& window);
void EndHiddenFrames(WaylandState& wl);
void DispatchDecorations(WaylandState& wl);

}  // namespace wayland
