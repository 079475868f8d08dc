// The kit on a Wayland desktop, over wayland-client and xdg-shell, with
// libdecor for the frames a compositor leaves to its clients. What this file
// handles:
// - screen: the compositor WAYLAND_DISPLAY names, answering within 5 s; it
//   must offer wl_compositor, wl_shm and xdg_wm_base (a refusal names what
//   it lacks), and needs no wl_seat (a headless compositor has none); the
//   screen's width is the first output's current mode, in the output's own
//   pixels whatever its scale;
// - windows, app id "vorlant", of two kinds with the same surface and
//   buffers. Where the compositor offers xdg-decoration (sway, cage, KDE),
//   an xdg toplevel of the kit's own that asks for server-side decorations:
//   the compositor draws the title bar (sway, KDE), or, answering
//   client-side, the window has no frame at all: meant for cage, a kiosk
//   that fills its screen with the window and offers no way to close it
//   (any other compositor answering so shows the window bare too).
//   The kit answers the compositor's pings, and destroys the decoration
//   before the toplevel, as the protocol wants; libdecor 0.1 does not, and a
//   compositor may end the program for it. Where xdg-decoration is not offered
//   (weston, GNOME), a libdecor frame, whose plugin draws a title bar with a
//   close button; libdecor is started only then, and where no plugin of its
//   loads, one line on standard error says what the windows lack;
// - opening: the first configure gives the size; nothing shows before it,
//   and a compositor that sends none within 5 s ends the run. The size the
//   kit lays out is the one the window has once the compositor has put it
//   on an output (wl_surface.enter) or, after its first buffer, configured
//   both its sides (cage tells no output): a tiling compositor's tile comes
//   then, after as many round trips as it takes (sway sends a new window's
//   first frame before it); a window never shown (a hidden workspace) is
//   laid out after 1 s in the size it has then;
// - sizes: the kit's are pixels; a surface is that divided by its scale.
//   The scale is the compositor's preferred fractional one where it offers
//   wp_fractional_scale_v1 with wp_viewporter (the buffer in the output's own
//   pixels, the viewport the surface's size), else the largest integer scale
//   of the outputs the window is on (the first output's until it is on one),
//   followed at every change; a window's buffers are never larger either way
//   than the largest output's larger side (4096 pixels while no output is
//   known), whatever size the compositor configures;
// - placement: the compositor's; the kit's x and y are not used;
// - painting: two shm buffers per window, their memory allocated when they
//   are made (memory that cannot be had ends the run with one line, never a
//   SIGBUS later); an area goes into one the compositor has released, with
//   whatever was painted since that buffer was last brought up to date, and
//   is damaged, attached and committed. With both held, the releases already
//   sent are read without waiting; failing that, the area shows when the
//   next release comes;
// - events: a configure is acknowledged and committed at once (a new size
//   in buffers of that size only where it must be kept exactly, maximized or
//   full screen; then Resized, and Lost for the whole area); a new scale is
//   shown in new buffers at once; the compositor's close or the close
//   button's. They reach the kit after the dispatch, when libdecor is done
//   with a frame the kit may close; a close during a window's opening
//   reaches it once the window is open;
// - waiting: poll() on the connection with no timeout; no thread;
// - signals: none of the kit's; libwayland sends with MSG_NOSIGNAL;
// - a lost compositor (hung up, a protocol error, a failed read or write):
//   ScreenLost before anything reads from the connection again, since
//   libdecor's GTK plugin would end the program with words of its own.
#include "kit/wayland_platform.h"

#include <fcntl.h>
#include <libdecor.h>
#include <link.h>
#include <poll.h>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fractional-scale-v1-client.h"
#include "kit/platform.h"
#include "viewporter-client.h"
#include "xdg-decoration-unstable-v1-client.h"
#include "xdg-shell-client.h"

namespace {

struct WaylandWindow final : PlatformWindow {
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
  int scale120 = 120;    // pixels per surface unit, in 120ths
  int surfaceWidth = 1;  // the drawing area, in surface units
  int surfaceHeight = 1;
  int width = 0;  // ... and in pixels, within the bound
  int height = 0;
  int viewWidth = 1;  // the surface units those pixels show in
  int viewHeight = 1;
  // Whether the compositor left that side to the window in its last
  // configure (or has sent none).
  bool ownWidth = true;
  bool ownHeight = true;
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
  int offeredWidth = 0;  // its last configure's size, in surface units; 0: none
  int offeredHeight = 0;
  bool offeredExactly = false;  // ... to be kept exactly: maximized or full screen
  // ... or else libdecor's frame.
  libdecor_frame* frame = nullptr;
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
  const Canvas* canvas = nullptr;  // the kit's backing copy, from the first paint on

  PixelRect Whole() const { return {0, 0, width, height}; }
};

using Buffer = WaylandWindow::Buffer;
using Clock = std::chrono::steady_clock;

constexpr auto AnswerLimit = std::chrono::seconds(5);  // to a round trip, a first configure
constexpr int UnknownScreenSide = 4096;
constexpr int MaxScale120 = 120 * 16;

struct Output {
  wl_output* output = nullptr;
  std::uint32_t name = 0;  // the registry's
  std::uint32_t version = 0;
  int width = 0;  // the current mode, in the output's pixels
  int height = 0;
  int transform = WL_OUTPUT_TRANSFORM_NORMAL;
  int scale = 1;
};

struct WaylandState {
  wl_display* display = nullptr;
  wl_registry* registry = nullptr;
  wl_compositor* compositor = nullptr;
  std::uint32_t compositorVersion = 0;
  wl_shm* shm = nullptr;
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
  std::vector<std::unique_ptr<Output>> outputs;  // in the order offered
  std::vector<WaylandWindow*> windows;           // open
  // The buffers' releases, apart from the other events so that a paint can
  // read them without handing the kit an event in the middle of it.
  wl_event_queue* releases = nullptr;
  libdecor* frames = nullptr;     // without decorations, for libdecor's frames
  std::vector<WindowEvent> news;  // for the kit, after the dispatch
  NativeId lastId = 0;
};

WaylandState& Wayland() {
  static WaylandState* state = new WaylandState;
  return *state;
}

constexpr short Broken = POLLHUP | POLLERR | POLLNVAL;

// Whether the compositor has hung up or the connection has failed, without
// reading from it.
bool ConnectionLost(wl_display* display) {
  pollfd socket{wl_display_get_fd(display), 0, 0};
  return wl_display_get_error(display) != 0 ||
         (poll(&socket, 1, 0) > 0 && (socket.revents & Broken));
}

void RescaleAll(WaylandState& wl);

// --- The registry and the outputs ---

void OutputGeometry(void* data, wl_output*, std::int32_t, std::int32_t, std::int32_t, std::int32_t,
                    std::int32_t, const char*, const char*, std::int32_t transform) {
  static_cast<Output*>(data)->transform = transform;
}

void OutputMode(void* data, wl_output*, std::uint32_t flags, std::int32_t width,
                std::int32_t height, std::int32_t) {
  if (!(flags & WL_OUTPUT_MODE_CURRENT)) return;
  static_cast<Output*>(data)->width = std::clamp(width, 0, MaxWindowPixels);
  static_cast<Output*>(data)->height = std::clamp(height, 0, MaxWindowPixels);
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

void AddOutput(WaylandState& wl, std::uint32_t name, std::uint32_t version) {
  auto output = std::make_unique<Output>();
  output->name = name;
  output->version = std::min(version, 3u);  // 2: scale and done, 3: release
  output->output = static_cast<wl_output*>(
      wl_registry_bind(wl.registry, name, &wl_output_interface, output->version));
  wl_output_add_listener(output->output, &OutputEvents, output.get());
  wl.outputs.push_back(std::move(output));
}

void ReleaseOutput(Output& output) {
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

// libdecor's errors (a compositor it cannot work with, a frame it cannot
// draw) leave the windows unusable: end as with a lost compositor. Its
// tables have reserved fields, left null.
libdecor_interface* DecorationEvents() {
  static libdecor_interface events = [] {
    libdecor_interface table{};
    table.error = [](libdecor*, libdecor_error, const char*) { ScreenLost(); };
    return table;
  }();
  return &events;
}

void Ping(void*, xdg_wm_base* shell, std::uint32_t serial) { xdg_wm_base_pong(shell, serial); }

constexpr xdg_wm_base_listener ShellEvents{.ping = Ping};

// Whether a plugin of libdecor's is loaded: its frames have no title bar
// without one (libdecor 0.1 falls back to drawing none).
bool DecorationPluginLoaded() {
  return dl_iterate_phdr(
             [](dl_phdr_info* info, std::size_t, void*) {
               const std::string_view path = info->dlpi_name ? info->dlpi_name : "";
               return path.find("/libdecor/plugins-") != std::string_view::npos ||
                              path.find("libdecor-cairo") != std::string_view::npos ||
                              path.find("libdecor-gtk") != std::string_view::npos
                          ? 1
                          : 0;
             },
             nullptr) != 0;
}

void WriteErrors(std::string_view text) {
  while (!text.empty()) {
    const ssize_t written = write(STDERR_FILENO, text.data(), text.size());
    if (written <= 0) return;
    text.remove_prefix(static_cast<std::size_t>(written));
  }
}

// What a call writes on standard error, held back (64 KiB at most, a pipe's
// room) so that the kit can tell it otherwise.
template <typename Call>
std::string ErrorsOf(Call call) {
  int pipeEnds[2];
  if (pipe2(pipeEnds, O_CLOEXEC | O_NONBLOCK) != 0) {
    call();
    return {};
  }
  std::fflush(stderr);
  const int kept = dup(STDERR_FILENO);
  dup2(pipeEnds[1], STDERR_FILENO);
  close(pipeEnds[1]);
  call();
  std::fflush(stderr);
  dup2(kept, STDERR_FILENO);
  close(kept);
  std::string text;
  char chunk[4096];
  for (ssize_t got; (got = read(pipeEnds[0], chunk, sizeof chunk)) > 0;)
    text.append(chunk, static_cast<std::size_t>(got));
  close(pipeEnds[0]);
  return text;
}

// libdecor without a plugin says so in words of its own, and the windows
// have no title bar and no close button: the kit says that in one line of
// its own instead, with the package to install.
void StartDecorations(WaylandState& wl) {
  std::string errors =
      ErrorsOf([&wl] { wl.frames = libdecor_new(wl.display, DecorationEvents()); });
  if (wl.frames && !DecorationPluginLoaded()) {
    constexpr std::string_view own = "No plugins found, falling back on no decorations\n";
    if (const auto at = errors.find(own); at != std::string::npos) errors.erase(at, own.size());
    errors +=
        "attenzione: le finestre non hanno barra del titolo ne' pulsante di chiusura, manca un "
        "plugin di libdecor (su Debian: il pacchetto libdecor-0-plugin-1-cairo o "
        "libdecor-0-plugin-1-gtk)\n";
  }
  WriteErrors(errors);
}

// The kit makes toplevels itself where the compositor offers decorations;
// libdecor, elsewhere.
bool StartWindows(WaylandState& wl) {
  if (!wl.decorationsName) {
    StartDecorations(wl);
    return wl.frames != nullptr;
  }
  wl.shell = static_cast<xdg_wm_base*>(
      wl_registry_bind(wl.registry, *wl.shellName, &xdg_wm_base_interface, wl.shellVersion));
  xdg_wm_base_add_listener(wl.shell, &ShellEvents, nullptr);
  wl.decorations = static_cast<zxdg_decoration_manager_v1*>(
      wl_registry_bind(wl.registry, *wl.decorationsName, &zxdg_decoration_manager_v1_interface, 1));
  return true;
}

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

void Stop();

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
    Stop();
    return refusal;
  }
  return std::nullopt;
}

// The first output's width as its user sees it: a rotated output's mode is
// the other way round.
int ScreenWidthPixels() {
  const auto& outputs = Wayland().outputs;
  if (outputs.empty()) return 0;
  const Output& output = *outputs.front();
  const bool quarterTurn = output.transform & 1;  // 90 or 270, flipped or not
  return quarterTurn ? output.height : output.width;
}

// --- Sizes and scales ---

// The largest side a window's buffers get: no output shows more.
int LargestSide(const WaylandState& wl) {
  int side = 0;
  for (const auto& output : wl.outputs) side = std::max({side, output->width, output->height});
  return side > 0 ? side : UnknownScreenSide;
}

// With a viewport the buffer is any number of pixels; else its sides are
// whole surface units at the integer scale, as the compositor requires.
int BufferScale(const WaylandWindow& window) { return window.viewport ? 1 : window.scale120 / 120; }

// Pixels for surface units at the window's scale, rounded as the
// fractional scale protocol wants.
int PixelSide(const WaylandWindow& window, int units) {
  return static_cast<int>((static_cast<long long>(units) * window.scale120 + 60) / 120);
}

// The same within the bound; and the surface units that shows in.
std::pair<int, int> BoundedSide(const WaylandState& wl, const WaylandWindow& window, int units) {
  const int step = BufferScale(window);
  const int pixels = PixelSide(window, units);
  const int bound = LargestSide(wl) / step * step;
  if (pixels <= bound) return {pixels, units};
  return {bound,
          std::max(1, static_cast<int>(static_cast<long long>(bound) * 120 / window.scale120))};
}

// Surface units for a side in pixels, rounded up.
int SurfaceUnits(const WaylandWindow& window, int pixels) {
  const long long units =
      (static_cast<long long>(pixels) * 120 + window.scale120 - 1) / window.scale120;
  return static_cast<int>(std::clamp<long long>(units, 1, MaxWindowPixels));
}

// The pixels for the window's surface size and scale; whether they changed.
bool UpdatePixels(const WaylandState& wl, WaylandWindow& window) {
  const auto [width, viewWidth] = BoundedSide(wl, window, window.surfaceWidth);
  const auto [height, viewHeight] = BoundedSide(wl, window, window.surfaceHeight);
  const bool changed = width != window.width || height != window.height;
  window.width = width;
  window.height = height;
  window.viewWidth = viewWidth;
  window.viewHeight = viewHeight;
  return changed;
}

// The scale the window's outputs want: the largest integer scale of those
// it is on, the first output's before it is on one.
int OutputsScale120(const WaylandState& wl, const WaylandWindow& window) {
  if (wl.compositorVersion < WL_SURFACE_SET_BUFFER_SCALE_SINCE_VERSION || wl.outputs.empty())
    return 120;
  int scale = 0;
  for (const auto& output : wl.outputs)
    if (std::find(window.outputsOn.begin(), window.outputsOn.end(), output->name) !=
        window.outputsOn.end())
      scale = std::max(scale, output->scale);
  return (scale > 0 ? scale : wl.outputs.front()->scale) * 120;
}

// Whether the window's scale can still change before it is put on an
// output: not where all outputs have that scale, nor once the compositor
// has told its preferred one.
bool ScaleSettled(const WaylandState& wl, const WaylandWindow& window) {
  if (window.fractionalScale) return window.scaleTold;
  return std::all_of(wl.outputs.begin(), wl.outputs.end(), [&window](const auto& output) {
    return output->scale * 120 == window.scale120;
  });
}

void Present(WaylandState& wl, WaylandWindow& window);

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

void CommitFrameSize(WaylandWindow& window);

// A new scale for the window. A side of the window's own keeps its pixels,
// and so the picture; one the compositor gave keeps its surface units.
void Rescale(WaylandState& wl, WaylandWindow& window, int scale120) {
  scale120 = std::clamp(scale120, 120, MaxScale120);
  if (scale120 == window.scale120) return;
  const int keptWidth = window.width, keptHeight = window.height;
  const int surfaceWidth = window.surfaceWidth, surfaceHeight = window.surfaceHeight;
  window.scale120 = scale120;
  if (window.ownWidth) window.surfaceWidth = SurfaceUnits(window, keptWidth);
  if (window.ownHeight) window.surfaceHeight = SurfaceUnits(window, keptHeight);
  const bool pixelsChanged = UpdatePixels(wl, window);
  if (!window.configured) return;
  if (window.surfaceWidth != surfaceWidth || window.surfaceHeight != surfaceHeight)
    CommitFrameSize(window);
  ShowNewSize(wl, window, pixelsChanged);
}

// The outputs' scales or sizes changed: each window without a fractional
// scale follows its outputs', and its bound.
void RescaleAll(WaylandState& wl) {
  for (WaylandWindow* window : wl.windows) {
    if (!window->fractionalScale) Rescale(wl, *window, OutputsScale120(wl, *window));
    if (window->configured && UpdatePixels(wl, *window)) ShowNewSize(wl, *window, true);
  }
}

void SurfaceEntered(void* data, wl_surface*, wl_output* entered) {
  WaylandState& wl = Wayland();
  auto& window = *static_cast<WaylandWindow*>(data);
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
  for (const auto& output : wl.outputs)
    if (output->output == left) std::erase(window.outputsOn, output->name);
  if (!window.fractionalScale) Rescale(wl, window, OutputsScale120(wl, window));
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

constexpr wp_fractional_scale_v1_listener FractionalScaleEvents{
    .preferred_scale =
        [](void* data, wp_fractional_scale_v1*, std::uint32_t scale) {
          auto& window = *static_cast<WaylandWindow*>(data);
          window.scaleTold = true;
          Rescale(Wayland(), window, static_cast<int>(std::min<std::uint32_t>(scale, MaxScale120)));
        },
};

// --- Buffers ---

// What waited for a buffer shows now. A window in the middle of its own
// Present, reading the releases there, takes the buffer itself; any other
// window finds this buffer free, so its Present reads nothing.
void BufferReleased(void* data, wl_buffer* released) {
  WaylandWindow& window = *static_cast<WaylandWindow*>(data);
  for (Buffer& buffer : window.buffers)
    if (buffer.buffer == released) buffer.held = false;
  if (!window.presenting) Present(Wayland(), window);
}

constexpr wl_buffer_listener BufferEvents{.release = BufferReleased};

// Destroying a buffer the compositor still holds is allowed as long as its
// pixels are never written again, and they are not.
void DestroyBuffer(Buffer& buffer) {
  if (buffer.buffer) wl_buffer_destroy(buffer.buffer);
  if (buffer.pixels) munmap(buffer.pixels, buffer.bytes);
  buffer = {};
}

// Memory of that size, all of it allocated now: memory sized only would
// fail later, as a SIGBUS on the first write to a page that cannot be had.
int SharedMemory(std::size_t bytes) {
  const int file = memfd_create("vorlant-window", MFD_CLOEXEC);
  if (file < 0) return -1;
  int failure;
  do failure = posix_fallocate(file, 0, static_cast<off_t>(bytes));
  while (failure == EINTR);
  if (failure == 0) return file;
  close(file);
  return -1;
}

// A white buffer of the window's size and scale, to be brought up to date
// all over; memory that cannot be had ends the run.
void MakeBuffer(WaylandState& wl, WaylandWindow& window, Buffer& buffer) {
  DestroyBuffer(buffer);
  const std::size_t stride = std::size_t(window.width) * 4;
  const std::size_t bytes = stride * std::size_t(window.height);
  const int file = SharedMemory(bytes);
  if (file < 0) ScreenFailed(ScreenFault::NoMemory);
  void* pixels = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, file, 0);
  if (pixels == MAP_FAILED) ScreenFailed(ScreenFault::NoMemory);
  std::memset(pixels, 0xff, bytes);
  wl_shm_pool* pool = wl_shm_create_pool(wl.shm, file, static_cast<std::int32_t>(bytes));
  buffer.buffer =
      wl_shm_pool_create_buffer(pool, 0, window.width, window.height,
                                static_cast<std::int32_t>(stride), WL_SHM_FORMAT_XRGB8888);
  wl_shm_pool_destroy(pool);
  close(file);
  wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(buffer.buffer), wl.releases);
  wl_buffer_add_listener(buffer.buffer, &BufferEvents, &window);
  buffer.pixels = static_cast<std::uint32_t*>(pixels);
  buffer.bytes = bytes;
  buffer.width = window.width;
  buffer.height = window.height;
  buffer.scale = BufferScale(window);
  buffer.stale = {0, 0, window.width, window.height};
}

bool Fits(const Buffer& buffer, const WaylandWindow& window) {
  return buffer.buffer && buffer.width == window.width && buffer.height == window.height &&
         buffer.scale == BufferScale(window);
}

// Reads what the compositor has sent so far, without waiting, and handles
// only the buffers' releases; the other events wait for DispatchEvents.
void CollectReleases(WaylandState& wl) {
  while (wl_display_prepare_read_queue(wl.display, wl.releases) != 0)
    if (wl_display_dispatch_queue_pending(wl.display, wl.releases) < 0) ScreenLost();
  pollfd socket{wl_display_get_fd(wl.display), POLLIN, 0};
  const int ready = poll(&socket, 1, 0);
  if (ready > 0 && (socket.revents & Broken)) ScreenLost();
  if (ready > 0 && (socket.revents & POLLIN)) {
    if (wl_display_read_events(wl.display) < 0) ScreenLost();
  } else {
    wl_display_cancel_read(wl.display);
  }
  if (wl_display_dispatch_queue_pending(wl.display, wl.releases) < 0) ScreenLost();
}

Buffer* Unheld(WaylandWindow& window) {
  for (Buffer& buffer : window.buffers)
    if (!buffer.held) return &buffer;
  return nullptr;
}

// A buffer to draw into: one the compositor does not hold, or else one of a
// size the window no longer has, which is never shown again; made anew when
// its size is not the window's. None while the compositor holds both.
Buffer* FreeBuffer(WaylandState& wl, WaylandWindow& window) {
  Buffer* buffer = Unheld(window);
  if (!buffer) {
    CollectReleases(wl);
    buffer = Unheld(window);
  }
  for (Buffer& outdated : window.buffers)
    if (!buffer && !Fits(outdated, window)) buffer = &outdated;
  if (!buffer) return nullptr;
  if (!Fits(*buffer, window)) MakeBuffer(wl, window, *buffer);
  return buffer;
}

// Copies what was painted since the buffer was last brought up to date from
// the backing copy. XRGB8888 is 0xXXRRGGBB as a little-endian word; the
// unused byte is set all the same, as screenshot tools read it as alpha.
void BringUpToDate(Buffer& buffer, const Canvas& canvas) {
  const PixelRect area = Intersection(buffer.stale, {0, 0, std::min(buffer.width, canvas.Width()),
                                                     std::min(buffer.height, canvas.Height())});
  buffer.stale = {};
  const int count = area.right - area.left;
  for (int y = area.top; y < area.bottom; ++y) {
    const std::uint32_t* from = canvas.Pixels() + std::size_t(y) * canvas.Width() + area.left;
    std::uint32_t* to = buffer.pixels + std::size_t(y) * buffer.width + area.left;
    if constexpr (std::endian::native == std::endian::little)
      for (int x = 0; x < count; ++x) to[x] = from[x] | 0xff000000u;
    else
      for (int x = 0; x < count; ++x) to[x] = __builtin_bswap32(from[x] | 0xff000000u);
  }
}

void Damage(const WaylandState& wl, const WaylandWindow& window, PixelRect area) {
  if (wl.compositorVersion >= WL_SURFACE_DAMAGE_BUFFER_SINCE_VERSION)
    wl_surface_damage_buffer(window.surface, area.left, area.top, area.right - area.left,
                             area.bottom - area.top);
  else
    wl_surface_damage(window.surface, 0, 0, INT32_MAX, INT32_MAX);
}

// Shows what was painted and not shown yet, when a buffer is free for it.
// The buffer's scale, or the viewport's size, goes with the buffer that
// needs it, never before.
void Present(WaylandState& wl, WaylandWindow& window) {
  if (window.unshown.IsEmpty()) return;
  window.presenting = true;
  Buffer* buffer = FreeBuffer(wl, window);
  window.presenting = false;
  if (!buffer) return;  // the next release shows it
  if (window.canvas) BringUpToDate(*buffer, *window.canvas);
  const PixelRect whole{0, 0, buffer->width, buffer->height};
  // A buffer of another size than the last changes the whole surface.
  const bool sameSize = buffer->width == window.shownWidth &&
                        buffer->height == window.shownHeight && buffer->scale == window.shownScale;
  if (buffer->scale != window.shownScale)
    wl_surface_set_buffer_scale(window.surface, buffer->scale);
  if (window.viewport &&
      (window.viewWidth != window.shownViewWidth || window.viewHeight != window.shownViewHeight)) {
    wp_viewport_set_destination(window.viewport, window.viewWidth, window.viewHeight);
    window.shownViewWidth = window.viewWidth;
    window.shownViewHeight = window.viewHeight;
  }
  wl_surface_attach(window.surface, buffer->buffer, 0, 0);
  Damage(wl, window, sameSize ? Intersection(window.unshown, whole) : whole);
  window.shownWidth = buffer->width;
  window.shownHeight = buffer->height;
  window.shownScale = buffer->scale;
  wl_surface_commit(window.surface);
  buffer->held = true;
  window.unshown = {};
}

// --- Windows, both kinds ---

struct SurfaceSize {
  int width;  // in surface units
  int height;
};

// The size a configure offers, side by side; 0: the compositor leaves that
// side to the window, which keeps its own.
SurfaceSize ChosenSize(WaylandWindow& window, int width, int height) {
  window.ownWidth = width <= 0;
  window.ownHeight = height <= 0;
  return {window.ownWidth ? window.surfaceWidth : std::min(width, MaxWindowPixels),
          window.ownHeight ? window.surfaceHeight : std::min(height, MaxWindowPixels)};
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
  if (!window.ownWidth && !window.ownHeight && ScaleSettled(wl, window)) Shown(wl, window);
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

// --- The kit's own toplevel, decorated by the compositor ---

// Only kept: the surface's configure, which follows, acknowledges it.
void ToplevelConfigured(void* data, xdg_toplevel*, std::int32_t width, std::int32_t height,
                        wl_array* states) {
  auto& window = *static_cast<WaylandWindow*>(data);
  window.offeredWidth = width;
  window.offeredHeight = height;
  window.offeredExactly = false;
  const auto* state = static_cast<const std::uint32_t*>(states->data);
  for (std::size_t i = 0; i < states->size / sizeof *state; ++i)
    if (state[i] == XDG_TOPLEVEL_STATE_MAXIMIZED || state[i] == XDG_TOPLEVEL_STATE_FULLSCREEN)
      window.offeredExactly = true;
}

constexpr xdg_toplevel_listener ToplevelEvents{
    .configure = ToplevelConfigured,
    .close = [](void* data, xdg_toplevel*) { CloseAsked(*static_cast<WaylandWindow*>(data)); },
    .configure_bounds = [](void*, xdg_toplevel*, std::int32_t, std::int32_t) {},
    .wm_capabilities = [](void*, xdg_toplevel*, wl_array*) {},
};

void ShellSurfaceConfigured(void* data, xdg_surface* shellSurface, std::uint32_t serial) {
  auto& window = *static_cast<WaylandWindow*>(data);
  xdg_surface_ack_configure(shellSurface, serial);
  window.exactSize = window.offeredExactly;
  Configured(window, ChosenSize(window, window.offeredWidth, window.offeredHeight));
}

constexpr xdg_surface_listener ShellSurfaceEvents{.configure = ShellSurfaceConfigured};

// Either answer leaves nothing for the kit to draw: server-side, the
// compositor's frame; client-side, a compositor that shows no frame (cage).
constexpr zxdg_toplevel_decoration_v1_listener DecorationModeEvents{
    .configure = [](void*, zxdg_toplevel_decoration_v1*, std::uint32_t) {},
};

// The decoration is asked for before the surface's first commit, which the
// protocol requires, and which asks for the first configure. Never fails:
// a refusal is a protocol error, a lost compositor.
bool MakeToplevel(WaylandState& wl, WaylandWindow& window, const std::string& title) {
  window.shellSurface = xdg_wm_base_get_xdg_surface(wl.shell, window.surface);
  xdg_surface_add_listener(window.shellSurface, &ShellSurfaceEvents, &window);
  window.toplevel = xdg_surface_get_toplevel(window.shellSurface);
  xdg_toplevel_add_listener(window.toplevel, &ToplevelEvents, &window);
  xdg_toplevel_set_app_id(window.toplevel, "vorlant");
  xdg_toplevel_set_title(window.toplevel, title.c_str());
  window.decoration =
      zxdg_decoration_manager_v1_get_toplevel_decoration(wl.decorations, window.toplevel);
  zxdg_toplevel_decoration_v1_add_listener(window.decoration, &DecorationModeEvents, &window);
  zxdg_toplevel_decoration_v1_set_mode(window.decoration,
                                       ZXDG_TOPLEVEL_DECORATION_V1_MODE_SERVER_SIDE);
  wl_surface_commit(window.surface);
  return true;
}

// --- libdecor's frame ---

void FrameConfigured(libdecor_frame* frame, libdecor_configuration* configuration, void* data) {
  auto& window = *static_cast<WaylandWindow*>(data);
  int width = 0, height = 0;
  if (!libdecor_configuration_get_content_size(configuration, frame, &width, &height))
    width = height = 0;
  const SurfaceSize size = ChosenSize(window, width, height);
  libdecor_window_state states = LIBDECOR_WINDOW_STATE_NONE;
  window.exactSize =
      libdecor_configuration_get_window_state(configuration, &states) &&
      (states & (LIBDECOR_WINDOW_STATE_MAXIMIZED | LIBDECOR_WINDOW_STATE_FULLSCREEN));
  libdecor_state* state = libdecor_state_new(size.width, size.height);
  libdecor_frame_commit(frame, state, configuration);  // the acknowledgement
  libdecor_state_free(state);
  Configured(window, size);
}

// A size the window chose itself, for the frame drawn around it.
void CommitFrameSize(WaylandWindow& window) {
  if (!window.frame) return;
  libdecor_state* state = libdecor_state_new(window.surfaceWidth, window.surfaceHeight);
  libdecor_frame_commit(window.frame, state, nullptr);
  libdecor_state_free(state);
}

// The decorations changed, in subsurfaces that show with the window's commit.
void CommitAsked(libdecor_frame*, void* data) {
  wl_surface_commit(static_cast<WaylandWindow*>(data)->surface);
}

libdecor_frame_interface* FrameEvents() {
  static libdecor_frame_interface events = [] {
    libdecor_frame_interface table{};
    table.configure = FrameConfigured;
    table.close = [](libdecor_frame*, void* data) {
      CloseAsked(*static_cast<WaylandWindow*>(data));
    };
    table.commit = CommitAsked;
    table.dismiss_popup = [](libdecor_frame*, const char*, void*) {};
    return table;
  }();
  return &events;
}

bool MakeFrame(WaylandState& wl, WaylandWindow& window, const std::string& title) {
  window.frame = libdecor_decorate(wl.frames, window.surface, FrameEvents(), &window);
  if (!window.frame) return false;
  libdecor_frame_set_app_id(window.frame, "vorlant");
  libdecor_frame_set_title(window.frame, title.c_str());
  libdecor_frame_map(window.frame);
  return true;
}

// --- Waiting ---

// Handles the events read so far: the releases first, which show what
// waited for them, then the rest; how many there were.
int DispatchQueued(WaylandState& wl) {
  const int released = wl_display_dispatch_queue_pending(wl.display, wl.releases);
  const int others = released < 0 ? -1 : wl_display_dispatch_pending(wl.display);
  if (others < 0) ScreenLost();
  return released + others;
}

// Sleeps until the compositor sends something, or until what is still to be
// sent can go, or the timeout (-1: none) has passed, and reads it; a
// compositor that has hung up ends the program before anything reads from
// the connection.
void WaitAndRead(WaylandState& wl, int timeoutMs) {
  if (wl_display_prepare_read(wl.display) != 0) return;  // events are queued already
  const bool unsent = wl_display_flush(wl.display) < 0;
  if (unsent && errno != EAGAIN) ScreenLost();
  pollfd socket{wl_display_get_fd(wl.display), static_cast<short>(POLLIN | (unsent ? POLLOUT : 0)),
                0};
  const int ready = poll(&socket, 1, timeoutMs);
  if (ready > 0 && (socket.revents & Broken)) ScreenLost();
  if (ready > 0 && (socket.revents & POLLIN)) {
    if (wl_display_read_events(wl.display) < 0) ScreenLost();
  } else {
    wl_display_cancel_read(wl.display);  // a signal, room to send, or the timeout
  }
}

// Handles what has come, or else waits for more, until the deadline at most.
void DispatchUntil(WaylandState& wl, Clock::time_point deadline) {
  if (DispatchQueued(wl) > 0) return;
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
  if (left <= 0) return;
  WaitAndRead(wl, static_cast<int>(std::min<long long>(left, INT_MAX)));
  DispatchQueued(wl);
}

// libdecor's plugin may keep work of its own (GTK's main loop); it must never
// be the first to find the connection gone.
void DispatchDecorations(WaylandState& wl) {
  if (!wl.frames) return;
  if (ConnectionLost(wl.display)) ScreenLost();
  if (libdecor_dispatch(wl.frames, 0) < 0 && ConnectionLost(wl.display)) ScreenLost();
}

void ReportNews(WaylandState& wl) {
  std::vector<WindowEvent> news;
  news.swap(wl.news);
  for (const WindowEvent& event : news) KitWindowEvent(event);
}

bool DispatchEvents(int timeoutMs, int&) {
  WaylandState& wl = Wayland();
  // What was read meanwhile (while painting, or by libdecor) comes first.
  if (DispatchQueued(wl) == 0 && wl.news.empty()) WaitAndRead(wl, timeoutMs);
  DispatchQueued(wl);
  DispatchDecorations(wl);
  ReportNews(wl);
  return true;
}

// --- Opening and closing ---

// What was made from an object goes before it, as the protocol wants.
void DestroyWindow(WaylandWindow* window) {
  std::erase(Wayland().windows, window);
  if (window->fractionalScale) wp_fractional_scale_v1_destroy(window->fractionalScale);
  if (window->viewport) wp_viewport_destroy(window->viewport);
  if (window->decoration) zxdg_toplevel_decoration_v1_destroy(window->decoration);
  if (window->toplevel) xdg_toplevel_destroy(window->toplevel);
  if (window->shellSurface) xdg_surface_destroy(window->shellSurface);
  if (window->frame) libdecor_frame_unref(window->frame);
  for (Buffer& buffer : window->buffers) DestroyBuffer(buffer);
  wl_surface_destroy(window->surface);
  delete window;
}

NativeWindow OpenNativeWindow(const std::string& title, const WindowPlacement& placement) {
  WaylandState& wl = Wayland();
  auto* window = new WaylandWindow;
  window->id = ++wl.lastId;
  window->scale120 = OutputsScale120(wl, *window);
  window->surfaceWidth = SurfaceUnits(*window, placement.width);
  window->surfaceHeight = SurfaceUnits(*window, placement.height);
  UpdatePixels(wl, *window);
  window->surface = wl_compositor_create_surface(wl.compositor);
  wl_surface_add_listener(window->surface, SurfaceEvents(), window);
  wl.windows.push_back(window);
  if (wl.fractionalScales) {
    window->viewport = wp_viewporter_get_viewport(wl.viewporter, window->surface);
    window->fractionalScale =
        wp_fractional_scale_manager_v1_get_fractional_scale(wl.fractionalScales, window->surface);
    wp_fractional_scale_v1_add_listener(window->fractionalScale, &FractionalScaleEvents, window);
    UpdatePixels(wl, *window);  // a viewport's buffers are in pixels, not units
  }
  // libdecor is started only where the compositor offers no decorations.
  if (!(wl.frames ? MakeFrame(wl, *window, title) : MakeToplevel(wl, *window, title))) {
    DestroyWindow(window);
    return {};
  }
  const auto configureBy = Clock::now() + AnswerLimit;
  while (!window->configured) {
    if (Clock::now() >= configureBy) ScreenFailed(ScreenFault::WindowNotShown);
    DispatchUntil(wl, configureBy);
  }
  window->unshown = window->Whole();  // white until the kit's first paint
  Present(wl, *window);
  // What the compositor does before it puts the window on an output settles
  // its size (Settled): a tiling compositor's tile (sway sends the window's
  // first frame before that), the scale of the output. The sizes it has had
  // are in the one it has now; what else came (Settled, a close) goes to the
  // kit with the other windows' news.
  std::erase_if(wl.news, [window](const WindowEvent& event) {
    return event.window == window->id &&
           (event.kind == WindowEventKind::Resized || event.kind == WindowEventKind::Lost);
  });
  return {.state = window,
          .id = window->id,
          .width = window->width,
          .height = window->height,
          .scale120 = window->scale120};
}

void CloseNativeWindow(PlatformWindow* window) {
  DestroyWindow(static_cast<WaylandWindow*>(window));
  wl_display_flush(Wayland().display);  // a failure shows in the next dispatch
}

void Paint(PlatformWindow* kitWindow, const Canvas& canvas, PixelRect area) {
  auto* window = static_cast<WaylandWindow*>(kitWindow);
  area = Intersection(area, window->Whole());
  if (area.IsEmpty()) return;
  window->canvas = &canvas;
  for (Buffer& buffer : window->buffers) buffer.stale = Union(buffer.stale, area);
  window->unshown = Union(window->unshown, area);
  Present(Wayland(), *window);
}

void Flush() {
  // EAGAIN: the socket is full; the rest goes with the next flush.
  if (wl_display_flush(Wayland().display) < 0 && errno != EAGAIN) ScreenLost();
}

void Stop() {
  WaylandState& wl = Wayland();
  if (!wl.display) return;
  if (wl.frames) libdecor_unref(wl.frames);
  if (wl.decorations) zxdg_decoration_manager_v1_destroy(wl.decorations);
  if (wl.shell) xdg_wm_base_destroy(wl.shell);
  if (wl.fractionalScales) wp_fractional_scale_manager_v1_destroy(wl.fractionalScales);
  if (wl.viewporter) wp_viewporter_destroy(wl.viewporter);
  for (auto& output : wl.outputs) ReleaseOutput(*output);
  if (wl.shm) wl_shm_destroy(wl.shm);
  if (wl.compositor) wl_compositor_destroy(wl.compositor);
  if (wl.registry) wl_registry_destroy(wl.registry);
  if (wl.releases) wl_event_queue_destroy(wl.releases);
  wl_display_disconnect(wl.display);
  wl = WaylandState{};
}

}  // namespace

const Platform& WaylandPlatform() {
  static constexpr Platform platform{
      .screen = ScreenKind::Wayland,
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
