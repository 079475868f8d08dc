// The kit on a Wayland desktop, over wayland-client and xdg-shell, with
// libdecor for the frames a compositor leaves to its clients. What this file
// handles:
// - screen: the compositor WAYLAND_DISPLAY names; it must offer
//   wl_compositor, wl_shm and xdg_wm_base, and needs no wl_seat (a headless
//   compositor has none); the screen's width is the first output's current
//   mode, in the output's own pixels whatever its scale;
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
//   close button; libdecor is started only then;
// - sizes: the kit's are pixels; a surface is that divided by the first
//   output's scale and its buffers carry that scale, so the picture is in
//   the output's own pixels and keeps its share of the screen; the drawing
//   area is what the first configure gives, or a tiling compositor's once
//   the window shows (sway's tile), else the size asked for;
// - placement: the compositor's; the kit's x and y are not used;
// - painting: two shm buffers per window; an area goes into one the
//   compositor has released, with whatever was painted since that buffer was
//   last brought up to date, and is damaged, attached and committed. With
//   both held, the releases already sent are read without waiting; failing
//   that, the area shows when the next release comes;
// - events: a configure of a new size (Resized, then Lost for the whole
//   area, as the buffers are made anew), one of the same size only
//   acknowledged; the compositor's close or the close button's. They reach
//   the kit after the dispatch, when libdecor is done with a frame the kit
//   may close;
// - waiting: poll() on the connection with no timeout; no thread;
// - signals: none of the kit's; libwayland sends with MSG_NOSIGNAL;
// - a lost compositor (hung up, a protocol error, a failed read or write):
//   ScreenLost before anything reads from the connection again, since
//   libdecor's GTK plugin would end the program with words of its own.
#include "kit/wayland_platform.h"

#include <libdecor.h>
#include <poll.h>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "kit/platform.h"
#include "xdg-decoration-unstable-v1-client.h"
#include "xdg-shell-client.h"

struct PlatformWindow {
  struct Buffer {
    wl_buffer* buffer = nullptr;
    std::uint32_t* pixels = nullptr;
    std::size_t bytes = 0;
    int width = 0;  // pixels
    int height = 0;
    bool held = false;  // attached, and not released by the compositor yet
    PixelRect stale{};  // painted since these pixels were brought up to date
  };

  NativeId id;
  int scale;         // pixels per surface unit
  int surfaceWidth;  // the drawing area, in surface units
  int surfaceHeight;
  wl_surface* surface = nullptr;
  // The kit's own toplevel, where the compositor offers decorations ...
  xdg_surface* shellSurface = nullptr;
  xdg_toplevel* toplevel = nullptr;
  zxdg_toplevel_decoration_v1* decoration = nullptr;
  int offeredWidth = 0;  // its last configure's size, in surface units; 0: none
  int offeredHeight = 0;
  // ... or else libdecor's frame.
  libdecor_frame* frame = nullptr;
  bool configured = false;
  bool presenting = false;  // in Present, which takes the releases it reads itself
  std::array<Buffer, 2> buffers{};
  PixelRect unshown{};  // painted, waiting for a buffer
  int shownWidth = 0;   // the last buffer attached
  int shownHeight = 0;
  const Canvas* canvas = nullptr;  // the kit's backing copy, from the first paint on

  int Width() const { return surfaceWidth * scale; }
  int Height() const { return surfaceHeight * scale; }
  PixelRect Whole() const { return {0, 0, Width(), Height()}; }
};

namespace {

using Buffer = PlatformWindow::Buffer;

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
  std::optional<std::uint32_t> decorationsName;
  xdg_wm_base* shell = nullptr;  // with decorations, for the kit's own toplevels
  zxdg_decoration_manager_v1* decorations = nullptr;
  std::vector<std::unique_ptr<Output>> outputs;  // in the order offered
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

// --- The registry and the outputs ---

void OutputGeometry(void* data, wl_output*, std::int32_t, std::int32_t, std::int32_t, std::int32_t,
                    std::int32_t, const char*, const char*, std::int32_t transform) {
  static_cast<Output*>(data)->transform = transform;
}

void OutputMode(void* data, wl_output*, std::uint32_t flags, std::int32_t width,
                std::int32_t height, std::int32_t) {
  if (!(flags & WL_OUTPUT_MODE_CURRENT)) return;
  static_cast<Output*>(data)->width = width;
  static_cast<Output*>(data)->height = height;
}

void OutputScale(void* data, wl_output*, std::int32_t factor) {
  static_cast<Output*>(data)->scale = std::max(1, factor);
}

constexpr wl_output_listener OutputEvents{
    .geometry = OutputGeometry,
    .mode = OutputMode,
    .done = [](void*, wl_output*) {},
    .scale = OutputScale,
    .name = [](void*, wl_output*, const char*) {},
    .description = [](void*, wl_output*, const char*) {},
};

void AddOutput(WaylandState& wl, std::uint32_t name, std::uint32_t version) {
  auto output = std::make_unique<Output>();
  output->name = name;
  output->version = std::min(version, 3u);  // 2: scale, 3: release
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
  } else if (offered == zxdg_decoration_manager_v1_interface.name && !wl.decorationsName) {
    wl.decorationsName = name;
  } else if (offered == wl_output_interface.name) {
    AddOutput(wl, name, version);
  }
}

void GlobalRemoved(void*, wl_registry*, std::uint32_t name) {
  auto& outputs = Wayland().outputs;
  const auto gone = std::find_if(outputs.begin(), outputs.end(),
                                 [name](const auto& output) { return output->name == name; });
  if (gone == outputs.end()) return;
  ReleaseOutput(**gone);
  outputs.erase(gone);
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

// The kit makes toplevels itself where the compositor offers decorations;
// libdecor, elsewhere.
bool StartWindows(WaylandState& wl) {
  if (!wl.decorationsName) {
    wl.frames = libdecor_new(wl.display, DecorationEvents());
    return wl.frames != nullptr;
  }
  wl.shell = static_cast<xdg_wm_base*>(
      wl_registry_bind(wl.registry, *wl.shellName, &xdg_wm_base_interface, 1));
  xdg_wm_base_add_listener(wl.shell, &ShellEvents, nullptr);
  wl.decorations = static_cast<zxdg_decoration_manager_v1*>(
      wl_registry_bind(wl.registry, *wl.decorationsName, &zxdg_decoration_manager_v1_interface, 1));
  return true;
}

void Stop();

std::optional<ScreenRefusal> Start() {
  WaylandState& wl = Wayland();
  const char* name = std::getenv("WAYLAND_DISPLAY");
  const ScreenRefusal refusal{.reason = ScreenRefusal::Reason::NotAnswering,
                              .screenName = name ? name : ""};
  wl.display = wl_display_connect(nullptr);
  if (!wl.display) return refusal;
  wl.registry = wl_display_get_registry(wl.display);
  wl_registry_add_listener(wl.registry, &RegistryEvents, nullptr);
  // The globals, then what the outputs tell of themselves.
  const bool answered =
      wl_display_roundtrip(wl.display) >= 0 && wl_display_roundtrip(wl.display) >= 0;
  if (!answered || !wl.compositor || !wl.shm || !wl.shellName) {
    Stop();
    return refusal;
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

// --- Buffers ---

void Present(WaylandState& wl, PlatformWindow& window);

// What waited for a buffer shows now. A window in the middle of its own
// Present, reading the releases there, takes the buffer itself; any other
// window finds this buffer free, so its Present reads nothing.
void BufferReleased(void* data, wl_buffer* released) {
  PlatformWindow& window = *static_cast<PlatformWindow*>(data);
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

// A white buffer of that size for the window, to be brought up to date all
// over.
bool MakeBuffer(WaylandState& wl, PlatformWindow& window, Buffer& buffer, int width, int height) {
  DestroyBuffer(buffer);
  const std::size_t stride = std::size_t(width) * 4;
  const std::size_t bytes = stride * std::size_t(height);
  const int file = memfd_create("vorlant-window", MFD_CLOEXEC);
  if (file < 0) return false;
  void* pixels = MAP_FAILED;
  if (ftruncate(file, static_cast<off_t>(bytes)) == 0)
    pixels = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, file, 0);
  if (pixels == MAP_FAILED) {
    close(file);
    return false;
  }
  std::memset(pixels, 0xff, bytes);
  wl_shm_pool* pool = wl_shm_create_pool(wl.shm, file, static_cast<std::int32_t>(bytes));
  buffer.buffer = wl_shm_pool_create_buffer(
      pool, 0, width, height, static_cast<std::int32_t>(stride), WL_SHM_FORMAT_XRGB8888);
  wl_shm_pool_destroy(pool);
  close(file);
  wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(buffer.buffer), wl.releases);
  wl_buffer_add_listener(buffer.buffer, &BufferEvents, &window);
  buffer.pixels = static_cast<std::uint32_t*>(pixels);
  buffer.bytes = bytes;
  buffer.width = width;
  buffer.height = height;
  buffer.stale = {0, 0, width, height};
  return true;
}

// A buffer's side for a window's side: never above the kit's largest, and a
// whole number of surface units, as the compositor requires.
int BufferSide(int pixels, int scale) { return std::min(pixels, MaxWindowPixels / scale * scale); }

bool Fits(const Buffer& buffer, const PlatformWindow& window) {
  return buffer.buffer && buffer.width == BufferSide(window.Width(), window.scale) &&
         buffer.height == BufferSide(window.Height(), window.scale);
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

Buffer* Unheld(PlatformWindow& window) {
  for (Buffer& buffer : window.buffers)
    if (!buffer.held) return &buffer;
  return nullptr;
}

// A buffer to draw into: one the compositor does not hold, or else one of a
// size the window no longer has, which is never shown again; made anew when
// its size is not the window's. None while the compositor holds both.
Buffer* FreeBuffer(WaylandState& wl, PlatformWindow& window) {
  Buffer* buffer = Unheld(window);
  if (!buffer) {
    CollectReleases(wl);
    buffer = Unheld(window);
  }
  for (Buffer& outdated : window.buffers)
    if (!buffer && !Fits(outdated, window)) buffer = &outdated;
  if (!buffer) return nullptr;
  if (!Fits(*buffer, window) &&
      !MakeBuffer(wl, window, *buffer, BufferSide(window.Width(), window.scale),
                  BufferSide(window.Height(), window.scale)))
    return nullptr;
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

void Damage(const WaylandState& wl, const PlatformWindow& window, PixelRect area) {
  if (wl.compositorVersion >= WL_SURFACE_DAMAGE_BUFFER_SINCE_VERSION)
    wl_surface_damage_buffer(window.surface, area.left, area.top, area.right - area.left,
                             area.bottom - area.top);
  else
    wl_surface_damage(window.surface, 0, 0, INT32_MAX, INT32_MAX);
}

// Shows what was painted and not shown yet, when a buffer is free for it.
void Present(WaylandState& wl, PlatformWindow& window) {
  if (window.unshown.IsEmpty()) return;
  window.presenting = true;
  Buffer* buffer = FreeBuffer(wl, window);
  window.presenting = false;
  if (!buffer) return;  // the next release shows it
  if (window.canvas) BringUpToDate(*buffer, *window.canvas);
  const PixelRect whole{0, 0, buffer->width, buffer->height};
  // A buffer of another size than the last changes the whole surface.
  const bool sameSize = buffer->width == window.shownWidth && buffer->height == window.shownHeight;
  wl_surface_attach(window.surface, buffer->buffer, 0, 0);
  Damage(wl, window, sameSize ? Intersection(window.unshown, whole) : whole);
  window.shownWidth = buffer->width;
  window.shownHeight = buffer->height;
  wl_surface_commit(window.surface);
  buffer->held = true;
  window.unshown = {};
}

// --- Windows, both kinds ---

struct SurfaceSize {
  int width;  // in surface units
  int height;
};

// The size a configure offers; none: the compositor leaves it to the
// window, which keeps its own.
SurfaceSize ChosenSize(const PlatformWindow& window, int width, int height) {
  if (width <= 0 || height <= 0) return {window.surfaceWidth, window.surfaceHeight};
  return {width, height};
}

// The compositor's configure of that size has been acknowledged. A new size
// is the kit's to repaint, which brings the commit, in buffers of that size;
// the same one commits the picture as it is.
void Configured(PlatformWindow& window, SurfaceSize size) {
  const bool resized = window.configured &&
                       (size.width != window.surfaceWidth || size.height != window.surfaceHeight);
  window.surfaceWidth = size.width;
  window.surfaceHeight = size.height;
  if (resized) {
    std::vector<WindowEvent>& news = Wayland().news;
    news.push_back({window.id, WindowEventKind::Resized, window.Width(), window.Height()});
    news.push_back({.window = window.id, .kind = WindowEventKind::Lost, .area = window.Whole()});
  } else if (window.configured) {
    wl_surface_commit(window.surface);
  }
  window.configured = true;
}

void CloseAsked(const PlatformWindow& window) {
  Wayland().news.push_back({window.id, WindowEventKind::CloseAsked});
}

// --- The kit's own toplevel, decorated by the compositor ---

// Only kept: the surface's configure, which follows, acknowledges it.
void ToplevelConfigured(void* data, xdg_toplevel*, std::int32_t width, std::int32_t height,
                        wl_array*) {
  auto& window = *static_cast<PlatformWindow*>(data);
  window.offeredWidth = width;
  window.offeredHeight = height;
}

constexpr xdg_toplevel_listener ToplevelEvents{
    .configure = ToplevelConfigured,
    .close = [](void* data, xdg_toplevel*) { CloseAsked(*static_cast<PlatformWindow*>(data)); },
    .configure_bounds = [](void*, xdg_toplevel*, std::int32_t, std::int32_t) {},
    .wm_capabilities = [](void*, xdg_toplevel*, wl_array*) {},
};

void ShellSurfaceConfigured(void* data, xdg_surface* shellSurface, std::uint32_t serial) {
  auto& window = *static_cast<PlatformWindow*>(data);
  xdg_surface_ack_configure(shellSurface, serial);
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
bool MakeToplevel(WaylandState& wl, PlatformWindow& window, const std::string& title) {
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
  auto& window = *static_cast<PlatformWindow*>(data);
  int width = 0, height = 0;
  if (!libdecor_configuration_get_content_size(configuration, frame, &width, &height))
    width = height = 0;
  const SurfaceSize size = ChosenSize(window, width, height);
  libdecor_state* state = libdecor_state_new(size.width, size.height);
  libdecor_frame_commit(frame, state, configuration);  // the acknowledgement
  libdecor_state_free(state);
  Configured(window, size);
}

// The decorations changed, in subsurfaces that show with the window's commit.
void CommitAsked(libdecor_frame*, void* data) {
  wl_surface_commit(static_cast<PlatformWindow*>(data)->surface);
}

libdecor_frame_interface* FrameEvents() {
  static libdecor_frame_interface events = [] {
    libdecor_frame_interface table{};
    table.configure = FrameConfigured;
    table.close = [](libdecor_frame*, void* data) {
      CloseAsked(*static_cast<PlatformWindow*>(data));
    };
    table.commit = CommitAsked;
    table.dismiss_popup = [](libdecor_frame*, const char*, void*) {};
    return table;
  }();
  return &events;
}

bool MakeFrame(WaylandState& wl, PlatformWindow& window, const std::string& title) {
  window.frame = libdecor_decorate(wl.frames, window.surface, FrameEvents(), &window);
  if (!window.frame) return false;
  libdecor_frame_set_app_id(window.frame, "vorlant");
  libdecor_frame_set_title(window.frame, title.c_str());
  libdecor_frame_map(window.frame);
  return true;
}

// --- Opening and closing ---

// Surface units for a side in pixels, rounded up.
int SurfaceUnits(int pixels, int scale) { return std::max(1, (pixels + scale - 1) / scale); }

int WindowScale(const WaylandState& wl) {
  if (wl.compositorVersion < WL_SURFACE_SET_BUFFER_SCALE_SINCE_VERSION || wl.outputs.empty())
    return 1;
  return wl.outputs.front()->scale;
}

// What was made from an object goes before it, as the protocol wants.
void DestroyWindow(PlatformWindow* window) {
  if (window->decoration) zxdg_toplevel_decoration_v1_destroy(window->decoration);
  if (window->toplevel) xdg_toplevel_destroy(window->toplevel);
  if (window->shellSurface) xdg_surface_destroy(window->shellSurface);
  if (window->frame) libdecor_frame_unref(window->frame);
  for (Buffer& buffer : window->buffers) DestroyBuffer(buffer);
  wl_surface_destroy(window->surface);
  delete window;
}

// A tiling compositor makes room for a new window by resizing the others:
// their new sizes reach the kit at once, before it lays out their plots. A
// close waits for the loop.
void HandOverNewSizes(WaylandState& wl) {
  std::vector<WindowEvent> sizes;
  std::erase_if(wl.news, [&sizes](const WindowEvent& event) {
    if (event.kind == WindowEventKind::CloseAsked) return false;
    sizes.push_back(event);
    return true;
  });
  for (const WindowEvent& event : sizes) KitWindowEvent(event);
}

NativeWindow OpenNativeWindow(const std::string& title, const WindowPlacement& placement) {
  WaylandState& wl = Wayland();
  const int scale = WindowScale(wl);
  auto* window = new PlatformWindow{.id = ++wl.lastId,
                                    .scale = scale,
                                    .surfaceWidth = SurfaceUnits(placement.width, scale),
                                    .surfaceHeight = SurfaceUnits(placement.height, scale)};
  window->surface = wl_compositor_create_surface(wl.compositor);
  if (scale > 1) wl_surface_set_buffer_scale(window->surface, scale);
  // libdecor is started only where the compositor offers no decorations.
  if (!(wl.frames ? MakeFrame(wl, *window, title) : MakeToplevel(wl, *window, title))) {
    DestroyWindow(window);
    return {};
  }
  // The first configure gives the window its size; nothing shows before it.
  while (!window->configured)
    if (wl_display_roundtrip(wl.display) < 0) ScreenLost();
  window->unshown = window->Whole();  // white until the kit's first paint
  Present(wl, *window);
  // A tiling compositor sizes a window once it shows it (sway's tile); wlroots
  // sends that configure after the round trip that shows it, so two.
  for (int trip = 0; trip < 2; ++trip) {
    if (wl_display_roundtrip(wl.display) < 0) ScreenLost();
    std::erase_if(wl.news,
                  [window](const WindowEvent& event) { return event.window == window->id; });
    HandOverNewSizes(wl);
  }
  return {window, window->id, window->Width(), window->Height()};
}

void CloseNativeWindow(PlatformWindow* window) {
  DestroyWindow(window);
  wl_display_flush(Wayland().display);  // a failure shows in the next dispatch
}

void Paint(PlatformWindow* window, const Canvas& canvas, PixelRect area) {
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
// sent can go, and reads it; a compositor that has hung up ends the program
// before anything reads from the connection.
void WaitAndRead(WaylandState& wl) {
  if (wl_display_prepare_read(wl.display) != 0) return;  // events are queued already
  const bool unsent = wl_display_flush(wl.display) < 0;
  if (unsent && errno != EAGAIN) ScreenLost();
  pollfd socket{wl_display_get_fd(wl.display), static_cast<short>(POLLIN | (unsent ? POLLOUT : 0)),
                0};
  const int ready = poll(&socket, 1, -1);
  if (ready > 0 && (socket.revents & Broken)) ScreenLost();
  if (ready > 0 && (socket.revents & POLLIN)) {
    if (wl_display_read_events(wl.display) < 0) ScreenLost();
  } else {
    wl_display_cancel_read(wl.display);  // a signal, or room to send
  }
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

bool DispatchEvents(int&) {
  WaylandState& wl = Wayland();
  // What was read meanwhile (while painting, or by libdecor) comes first.
  if (DispatchQueued(wl) == 0 && wl.news.empty()) WaitAndRead(wl);
  DispatchQueued(wl);
  DispatchDecorations(wl);
  ReportNews(wl);
  return true;
}

void Stop() {
  WaylandState& wl = Wayland();
  if (!wl.display) return;
  if (wl.frames) libdecor_unref(wl.frames);
  if (wl.decorations) zxdg_decoration_manager_v1_destroy(wl.decorations);
  if (wl.shell) xdg_wm_base_destroy(wl.shell);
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
