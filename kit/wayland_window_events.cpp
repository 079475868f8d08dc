// What the Wayland compositor tells a window of either kind and how its
// size follows: a configure's size, the outputs its surface enters and
// leaves, its preferred fractional scale, the outputs' scales and modes,
// and a close; the news for the kit that come of them.
#include <wayland-client.h>

#include <algorithm>

#include "kit/wayland_state.h"

namespace wayland {

bool UpdatePixels(const WaylandState& wl, WaylandWindow& window) {
  return UpdatePixels(window, BufferBound(wl));
}

namespace {

bool ScaleSettled(const WaylandState& wl, const WaylandWindow& window) {
  return ScaleSettled(window, window.fractionalScale != nullptr, window.scaleTold, OutputSizes(wl));
}

// The compositor has settled the window's size: told the kit once.
void Shown(WaylandState& wl, WaylandWindow& window) {
  if (window.shown) return;
  window.shown = true;
  wl.news.push_back({window.id, WindowEventKind::Settled});
}

// The window's size in pixels has changed under the kit: the kit's to
// repaint, all of it.
void ReportNewSize(WaylandState& wl, const WaylandWindow& window) {
  wl.news.push_back({.window = window.id,
                     .kind = WindowEventKind::Resized,
                     .x = window.width,
                     .y = window.height,
                     .scale120 = window.scale120});
  wl.news.push_back({.window = window.id, .kind = WindowEventKind::Lost, .area = window.Whole()});
}

// ... and shown at once in buffers of that size (a new scale, a size to be
// kept exactly).
void ShowNewSize(WaylandState& wl, WaylandWindow& window, bool pixelsChanged) {
  window.unshown = window.Whole();
  Present(wl, window);
  if (pixelsChanged) ReportNewSize(wl, window);
}

// A new scale for the window, shown at once once it is configured; a frame
// of libdecor's learns a new surface size.
void Rescale(WaylandState& wl, WaylandWindow& window, int scale120) {
  const std::optional<Rescaling> rescaling = NewScale(window, scale120, BufferBound(wl));
  if (!rescaling || !window.configured) return;
  if (rescaling->surfaceChanged) CommitFrameSize(window);
  ShowNewSize(wl, window, rescaling->pixelsChanged);
}

void SurfaceEntered(void* data, wl_surface*, wl_output* entered) {
  WaylandState& wl = Wayland();
  auto& window = *static_cast<WaylandWindow*>(data);
  if (window.hidden) return;
  for (const auto& output : wl.outputs)
    if (output->output == entered && std::find(window.outputsOn.begin(), window.outputsOn.end(),
                                               output->name) == window.outputsOn.end())
      window.outputsOn.push_back(output->name);
  Shown(wl, window);
  if (!window.fractionalScale) Rescale(wl, window, OutputsScale120(wl, window));
}

void SurfaceLeft(void* data, wl_surface*, wl_output* left) {
  WaylandState& wl = Wayland();
  auto& window = *static_cast<WaylandWindow*>(data);
  if (window.hidden) return;
  for (const auto& output : wl.outputs)
    if (output->output == left) std::erase(window.outputsOn, output->name);
  if (!window.fractionalScale) Rescale(wl, window, OutputsScale120(wl, window));
}

}  // namespace

// The outputs' scales or sizes changed: each window without a fractional
// scale follows its outputs', and its bound.
void RescaleAll(WaylandState& wl) {
  for (WaylandWindow* window : wl.windows) {
    if (!window->fractionalScale) Rescale(wl, *window, OutputsScale120(wl, *window));
    if (window->configured && UpdatePixels(wl, *window)) ShowNewSize(wl, *window, true);
  }
}

// Newer libwayland adds events (bound from version 6 only): the table is
// filled by field, the rest left null.
const wl_surface_listener* SurfaceEvents() {
  static const wl_surface_listener events = [] {
    wl_surface_listener table{};
    table.enter = SurfaceEntered;
    table.leave = SurfaceLeft;
    return table;
  }();
  return &events;
}

const wp_fractional_scale_v1_listener* FractionalScaleEvents() {
  static constexpr wp_fractional_scale_v1_listener events{
      .preferred_scale =
          [](void* data, wp_fractional_scale_v1*, std::uint32_t scale) {
            auto& window = *static_cast<WaylandWindow*>(data);
            window.scaleTold = true;
            Rescale(Wayland(), window,
                    static_cast<int>(std::min<std::uint32_t>(scale, MaxScale120)));
          },
  };
  return &events;
}

// The compositor's configure of that size has been acknowledged: it is
// committed at once, as a tiling compositor waits for that commit before it
// shows any window anew. A new size is the kit's to repaint; the commit
// keeps the picture as it is until then, but for a window that must fill
// the size exactly, maximized or full screen, which gets buffers of that
// size at once. The first configure's commit is the opening's.
void Configured(WaylandWindow& window, SurfaceSize size) {
  WaylandState& wl = Wayland();
  const bool resized = size.width != window.surfaceWidth || size.height != window.surfaceHeight;
  window.surfaceWidth = size.width;
  window.surfaceHeight = size.height;
  const bool pixelsChanged = UpdatePixels(wl, window);
  if (!window.configured) {
    window.configured = true;
    return;
  }
  // A compositor that gives a shown window both its sides has placed it
  // (sway's tile, cage's screen, which tells no output); its scale is
  // known where every output has the one it has.
  if (PlacedByConfigure(window, ScaleSettled(wl, window))) Shown(wl, window);
  if ((resized || pixelsChanged) && window.exactSize) {
    ShowNewSize(wl, window, pixelsChanged);
    return;
  }
  wl_surface_commit(window.surface);
  if (pixelsChanged) ReportNewSize(wl, window);
}

void CloseAsked(const WaylandWindow& window) {
  Wayland().news.push_back({window.id, WindowEventKind::CloseAsked});
}

}  // namespace wayland
