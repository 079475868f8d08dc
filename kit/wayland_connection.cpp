// The Wayland backend's connection: the compositor WAYLAND_DISPLAY names,
// its globals (what the kit needs, what it lacks), its outputs and what
// they tell of themselves, the round trips of the start, and the end.
#include <poll.h>
#include <wayland-client.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdlib>
#include <string_view>

#include "kit/wayland_state.h"

namespace wayland {

WaylandState& Wayland() {
  static WaylandState* state = new WaylandState;
  return *state;
}

bool ConnectionLost(wl_display* display) {
  pollfd socket{wl_display_get_fd(display), 0, 0};
  return wl_display_get_error(display) != 0 ||
         (poll(&socket, 1, 0) > 0 && (socket.revents & Broken));
}

std::vector<OutputSize> OutputSizes(const WaylandState& wl) {
  std::vector<OutputSize> sizes;
  for (const auto& output : wl.outputs) sizes.push_back(*output);
  return sizes;
}

PixelBound BufferBound(const WaylandState& wl) { return BufferBound(OutputSizes(wl)); }

// Integer scales need a compositor that takes a buffer's scale. The outputs
// the window is on go in the order it entered them.
int OutputsScale120(const WaylandState& wl, const WaylandWindow& window) {
  if (wl.compositorVersion < WL_SURFACE_SET_BUFFER_SCALE_SINCE_VERSION) return 120;
  std::vector<OutputSize> outputsOn;
  for (const std::uint32_t name : window.outputsOn)
    for (const auto& output : wl.outputs)
      if (output->name == name) outputsOn.push_back(*output);
  return OutputsScale120(OutputSizes(wl), outputsOn);
}

namespace {

void OutputGeometry(void* data, wl_output*, std::int32_t, std::int32_t, std::int32_t, std::int32_t,
                    std::int32_t, const char*, const char*, std::int32_t transform) {
  static_cast<Output*>(data)->quarterTurn = transform & 1;  // 90 or 270, flipped or not
}

void OutputMode(void* data, wl_output*, std::uint32_t flags, std::int32_t width,
                std::int32_t height, std::int32_t) {
  if (!(flags & WL_OUTPUT_MODE_CURRENT)) return;
  // Whether the mode is believed is the sizes' to say (UprightSize).
  static_cast<Output*>(data)->width = width;
  static_cast<Output*>(data)->height = height;
}

void OutputScale(void* data, wl_output*, std::int32_t factor) {
  static_cast<Output*>(data)->scale = std::clamp(factor, 1, MaxScale120 / 120);
}

// An output's new scale or mode is complete: the windows follow it.
constexpr wl_output_listener OutputEvents{
    .geometry = OutputGeometry,
    .mode = OutputMode,
    .done = [](void*, wl_output*) { RescaleAll(Wayland()); },
    .scale = OutputScale,
    .name = [](void*, wl_output*, const char*) {},
    .description = [](void*, wl_output*, const char*) {},
};

// Its size in surface units is as its user sees it, turned already. From
// version 3 the output's own done ends it.
void OutputUnits(void* data, zxdg_output_v1*, std::int32_t width, std::int32_t height) {
  static_cast<Output*>(data)->unitsWidth = width;
  static_cast<Output*>(data)->unitsHeight = height;
}

constexpr zxdg_output_v1_listener OutputUnitsEvents{
    .logical_position = [](void*, zxdg_output_v1*, std::int32_t, std::int32_t) {},
    .logical_size = OutputUnits,
    .done = [](void*, zxdg_output_v1*) { RescaleAll(Wayland()); },
    .name = [](void*, zxdg_output_v1*, const char*) {},
    .description = [](void*, zxdg_output_v1*, const char*) {},
};

void AskOutputUnits(const WaylandState& wl, Output& output) {
  if (!wl.outputUnits || output.units) return;
  output.units = zxdg_output_manager_v1_get_xdg_output(wl.outputUnits, output.output);
  zxdg_output_v1_add_listener(output.units, &OutputUnitsEvents, &output);
}

void AddOutput(WaylandState& wl, std::uint32_t name, std::uint32_t version) {
  auto output = std::make_unique<Output>();
  output->name = name;
  output->version = std::min(version, 3u);  // 2: scale and done, 3: release
  output->output = static_cast<wl_output*>(
      wl_registry_bind(wl.registry, name, &wl_output_interface, output->version));
  wl_output_add_listener(output->output, &OutputEvents, output.get());
  AskOutputUnits(wl, *output);
  wl.outputs.push_back(std::move(output));
}

void ReleaseOutput(Output& output) {
  if (output.units) zxdg_output_v1_destroy(output.units);
  if (output.version >= WL_OUTPUT_RELEASE_SINCE_VERSION)
    wl_output_release(output.output);
  else
    wl_output_destroy(output.output);
}

void GlobalAdded(void*, wl_registry* registry, std::uint32_t name, const char* interface,
                 std::uint32_t version) {
  WaylandState& wl = Wayland();
  const std::string_view offered = interface;
  if (offered == wl_compositor_interface.name && !wl.compositor) {
    wl.compositorVersion = std::min(version, 4u);  // 3: buffer scale, 4: damage in pixels
    wl.compositor = static_cast<wl_compositor*>(
        wl_registry_bind(registry, name, &wl_compositor_interface, wl.compositorVersion));
  } else if (offered == wl_shm_interface.name && !wl.shm) {
    wl.shm = static_cast<wl_shm*>(wl_registry_bind(registry, name, &wl_shm_interface, 1));
  } else if (offered == xdg_wm_base_interface.name && !wl.shellName) {
    wl.shellName = name;
    wl.shellVersion = std::min(version, 2u);  // 2: tiled, where 1 is told maximized
  } else if (offered == zxdg_decoration_manager_v1_interface.name && !wl.decorationsName) {
    wl.decorationsName = name;
  } else if (offered == wp_viewporter_interface.name && !wl.viewporter) {
    wl.viewporter =
        static_cast<wp_viewporter*>(wl_registry_bind(registry, name, &wp_viewporter_interface, 1));
  } else if (offered == wp_fractional_scale_manager_v1_interface.name && !wl.fractionalScales) {
    wl.fractionalScales = static_cast<wp_fractional_scale_manager_v1*>(
        wl_registry_bind(registry, name, &wp_fractional_scale_manager_v1_interface, 1));
  } else if (offered == wl_seat_interface.name) {
    wl.seatOffered = true;
  } else if (offered == zxdg_output_manager_v1_interface.name && !wl.outputUnits) {
    wl.outputUnits = static_cast<zxdg_output_manager_v1*>(
        wl_registry_bind(registry, name, &zxdg_output_manager_v1_interface, std::min(version, 3u)));
    for (auto& output : wl.outputs) AskOutputUnits(wl, *output);
  } else if (offered == wl_output_interface.name) {
    AddOutput(wl, name, version);
  }
}

void GlobalRemoved(void*, wl_registry*, std::uint32_t name) {
  WaylandState& wl = Wayland();
  auto& outputs = wl.outputs;
  const auto gone = std::find_if(outputs.begin(), outputs.end(),
                                 [name](const auto& output) { return output->name == name; });
  if (gone == outputs.end()) return;
  ReleaseOutput(**gone);
  outputs.erase(gone);
  for (WaylandWindow* window : wl.windows) std::erase(window->outputsOn, name);
  RescaleAll(wl);
}

constexpr wl_registry_listener RegistryEvents{.global = GlobalAdded,
                                              .global_remove = GlobalRemoved};

// What of the kit's needs the compositor does not offer, as its globals are
// named: "wl_shm e xdg_wm_base".
std::string Lacking(const WaylandState& wl) {
  std::vector<const char*> names;
  if (!wl.compositor) names.push_back(wl_compositor_interface.name);
  if (!wl.shm) names.push_back(wl_shm_interface.name);
  if (!wl.shellName) names.push_back(xdg_wm_base_interface.name);
  std::string text;
  for (std::size_t i = 0; i < names.size(); ++i)
    text += (i == 0 ? "" : i + 1 == names.size() ? " e " : ", ") + std::string(names[i]);
  return text;
}

void SyncDone(void* data, wl_callback*, std::uint32_t) { *static_cast<bool*>(data) = true; }

constexpr wl_callback_listener SyncEvents{.done = SyncDone};

// A round trip that gives up at the deadline; false where the compositor
// has not answered by then, or failed.
bool RoundTripBy(wl_display* display, Clock::time_point deadline) {
  bool done = false;
  wl_callback* callback = wl_display_sync(display);
  wl_callback_add_listener(callback, &SyncEvents, &done);
  while (wl_display_dispatch_pending(display) >= 0 && !done) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) break;
    if (wl_display_prepare_read(display) != 0) continue;
    if (wl_display_flush(display) < 0 && errno != EAGAIN) {
      wl_display_cancel_read(display);
      break;
    }
    pollfd socket{wl_display_get_fd(display), POLLIN, 0};
    const int ready = poll(&socket, 1, static_cast<int>(std::min<long long>(left, INT_MAX)));
    if (ready > 0 && (socket.revents & POLLIN)) {
      if (wl_display_read_events(display) < 0) break;
    } else {
      wl_display_cancel_read(display);
      if (ready > 0) break;  // hung up
    }
  }
  wl_callback_destroy(callback);
  return done;
}

// What libwayland writes on a client's standard error comes with a failed
// connection (a protocol error's object and words, a message that cannot be
// sent): the kit tells that in a line of its own, the screen lost, and
// libwayland's words are not written.
void LibwaylandWords(const char*, va_list) {}

// The kit makes toplevels itself where the compositor offers decorations;
// libdecor, elsewhere.
bool StartWindows(WaylandState& wl) {
  if (!wl.decorationsName) {
    StartDecorations(wl);
    return wl.frames != nullptr;
  }
  StartToplevels(wl);
  return true;
}

}  // namespace

std::optional<ScreenRefusal> Start() {
  WaylandState& wl = Wayland();
  const char* name = std::getenv("WAYLAND_DISPLAY");
  ScreenRefusal refusal{.reason = ScreenRefusal::Reason::NotAnswering,
                        .screenName = name ? name : ""};
  wl.display = wl_display_connect(nullptr);
  if (!wl.display) return refusal;
  wl.registry = wl_display_get_registry(wl.display);
  wl_registry_add_listener(wl.registry, &RegistryEvents, nullptr);
  // The globals, then what the outputs tell of themselves; a compositor that
  // does not answer within 5 s is not answering.
  const auto answerBy = Clock::now() + AnswerLimit;
  const bool answered = RoundTripBy(wl.display, answerBy) && RoundTripBy(wl.display, answerBy);
  if (answered) refusal.lacking = Lacking(wl);
  if (!answered || !refusal.lacking.empty()) {
    if (answered) refusal.reason = ScreenRefusal::Reason::Lacking;
    Stop();
    return refusal;
  }
  if (!wl.viewporter || !wl.fractionalScales) {
    if (wl.viewporter) wp_viewporter_destroy(wl.viewporter);
    if (wl.fractionalScales) wp_fractional_scale_manager_v1_destroy(wl.fractionalScales);
    wl.viewporter = nullptr;
    wl.fractionalScales = nullptr;
  }
  wl.releases = wl_display_create_queue(wl.display);
  if (!StartWindows(wl)) {
    // Without xdg-decoration the windows are libdecor's; where it cannot
    // start, the compositor lacks the decorations the kit needs.
    refusal.reason = ScreenRefusal::Reason::Lacking;
    refusal.lacking = zxdg_decoration_manager_v1_interface.name;
    Stop();
    return refusal;
  }
  // Once libdecor has started: a plugin's toolkit may set a handler of its own.
  HoldLibwaylandWords();
  return std::nullopt;
}

void HoldLibwaylandWords() { wl_log_set_handler_client(LibwaylandWords); }

int ScreenWidthPixels() { return ScreenWidth(OutputSizes(Wayland())); }

void Stop() {
  WaylandState& wl = Wayland();
  if (!wl.display) return;
  EndHiddenFrames(wl);
  if (wl.frames) libdecor_unref(wl.frames);
  if (wl.decorations) zxdg_decoration_manager_v1_destroy(wl.decorations);
  if (wl.shell) xdg_wm_base_destroy(wl.shell);
  if (wl.fractionalScales) wp_fractional_scale_manager_v1_destroy(wl.fractionalScales);
  if (wl.viewporter) wp_viewporter_destroy(wl.viewporter);
  for (auto& output : wl.outputs) ReleaseOutput(*output);
  if (wl.outputUnits) zxdg_output_manager_v1_destroy(wl.outputUnits);
  if (wl.shm) wl_shm_destroy(wl.shm);
  if (wl.compositor) wl_compositor_destroy(wl.compositor);
  if (wl.registry) wl_registry_destroy(wl.registry);
  if (wl.releases) wl_event_queue_destroy(wl.releases);
  wl_display_disconnect(wl.display);
  wl = WaylandState{};
}

}  // namespace wayland
