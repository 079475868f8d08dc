// vorlant-bifurcation's job on Wayland with the kit's window code left out:
// the same sweep, lines and picture (the project's own rasterising), in one
// window made with wayland-client and libdecor alone, the finished picture
// copied once into one shm buffer and committed. The window is made as the
// program makes its own, so the compositor and libdecor do the same work for
// both: where the compositor offers xdg-decoration (sway), an xdg toplevel
// asking for server-side decorations; elsewhere (weston) a libdecor frame,
// whose plugin draws the title bar. The closing line comes where the
// program's does, once the commit is sent; then the window stays until the
// floor is ended. What the kit costs beyond this is its own. The output's scale is not looked at:
// the bench's outputs have 1.
#include <libdecor.h>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "bench/bifurcation_picture.h"
#include "experiments/bifurcation.h"
#include "experiments/dialogue.h"
#include "xdg-decoration-unstable-v1-client.h"
#include "xdg-shell-client.h"

namespace {

constexpr float WidthCm = 20, HeightCm = 10;

struct Globals {
  wl_compositor* compositor = nullptr;
  wl_shm* shm = nullptr;
  wl_output* output = nullptr;  // the first offered, whose width sets the scale
  int screenWidth = 0;          // its current mode's
  std::uint32_t shellName = 0;  // bound only with decorations: libdecor binds it itself
  std::uint32_t decorationsName = 0;
};

// The window's size: the configure's, or the asked one where it leaves the
// size to the window.
struct Window {
  wl_surface* surface;
  int width;
  int height;
  bool configured = false;
  bool shown = false;    // the picture committed: a later configure only commits it again
  int offeredWidth = 0;  // the toplevel's last configure
  int offeredHeight = 0;
};

int Fail(const char* problem) {
  std::fprintf(stderr, "bifurcation-wayland-floor: %s\n", problem);
  return 1;
}

void OutputMode(void* data, wl_output*, std::uint32_t flags, std::int32_t width, std::int32_t,
                std::int32_t) {
  if (flags & WL_OUTPUT_MODE_CURRENT) static_cast<Globals*>(data)->screenWidth = width;
}

constexpr wl_output_listener OutputEvents{
    .geometry = [](void*, wl_output*, std::int32_t, std::int32_t, std::int32_t, std::int32_t,
                   std::int32_t, const char*, const char*, std::int32_t) {},
    .mode = OutputMode,
    .done = [](void*, wl_output*) {},
    .scale = [](void*, wl_output*, std::int32_t) {},
    .name = [](void*, wl_output*, const char*) {},
    .description = [](void*, wl_output*, const char*) {},
};

void GlobalAdded(void* data, wl_registry* registry, std::uint32_t name, const char* interface,
                 std::uint32_t) {
  Globals& globals = *static_cast<Globals*>(data);
  if (!std::strcmp(interface, wl_compositor_interface.name) && !globals.compositor) {
    globals.compositor =
        static_cast<wl_compositor*>(wl_registry_bind(registry, name, &wl_compositor_interface, 4));
  } else if (!std::strcmp(interface, wl_shm_interface.name) && !globals.shm) {
    globals.shm = static_cast<wl_shm*>(wl_registry_bind(registry, name, &wl_shm_interface, 1));
  } else if (!std::strcmp(interface, wl_output_interface.name) && !globals.output) {
    globals.output =
        static_cast<wl_output*>(wl_registry_bind(registry, name, &wl_output_interface, 1));
    wl_output_add_listener(globals.output, &OutputEvents, &globals);
  } else if (!std::strcmp(interface, xdg_wm_base_interface.name) && !globals.shellName) {
    globals.shellName = name;
  } else if (!std::strcmp(interface, zxdg_decoration_manager_v1_interface.name) &&
             !globals.decorationsName) {
    globals.decorationsName = name;
  }
}

constexpr wl_registry_listener RegistryEvents{
    .global = GlobalAdded, .global_remove = [](void*, wl_registry*, std::uint32_t) {}};

// --- The toplevel of its own, decorated by the compositor ---

constexpr xdg_wm_base_listener ShellEvents{
    .ping = [](void*, xdg_wm_base* shell,
               std::uint32_t serial) { xdg_wm_base_pong(shell, serial); },
};

void ToplevelConfigured(void* data, xdg_toplevel*, std::int32_t width, std::int32_t height,
                        wl_array*) {
  static_cast<Window*>(data)->offeredWidth = width;
  static_cast<Window*>(data)->offeredHeight = height;
}

constexpr xdg_toplevel_listener ToplevelEvents{
    .configure = ToplevelConfigured,
    .close = [](void*, xdg_toplevel*) {},
    .configure_bounds = [](void*, xdg_toplevel*, std::int32_t, std::int32_t) {},
    .wm_capabilities = [](void*, xdg_toplevel*, wl_array*) {},
};

void ShellSurfaceConfigured(void* data, xdg_surface* shellSurface, std::uint32_t serial) {
  Window& window = *static_cast<Window*>(data);
  xdg_surface_ack_configure(shellSurface, serial);
  if (window.offeredWidth > 0 && window.offeredHeight > 0) {
    window.width = window.offeredWidth;
    window.height = window.offeredHeight;
  }
  window.configured = true;
  if (window.shown) wl_surface_commit(window.surface);
}

constexpr xdg_surface_listener ShellSurfaceEvents{.configure = ShellSurfaceConfigured};

constexpr zxdg_toplevel_decoration_v1_listener DecorationModeEvents{
    .configure = [](void*, zxdg_toplevel_decoration_v1*, std::uint32_t) {},
};

// The decoration is asked for before the surface's first commit.
void MakeToplevel(wl_registry* registry, const Globals& globals, wl_surface* surface,
                  Window& window) {
  auto* shell = static_cast<xdg_wm_base*>(
      wl_registry_bind(registry, globals.shellName, &xdg_wm_base_interface, 1));
  xdg_wm_base_add_listener(shell, &ShellEvents, nullptr);
  auto* decorations = static_cast<zxdg_decoration_manager_v1*>(wl_registry_bind(
      registry, globals.decorationsName, &zxdg_decoration_manager_v1_interface, 1));
  xdg_surface* shellSurface = xdg_wm_base_get_xdg_surface(shell, surface);
  xdg_surface_add_listener(shellSurface, &ShellSurfaceEvents, &window);
  xdg_toplevel* toplevel = xdg_surface_get_toplevel(shellSurface);
  xdg_toplevel_add_listener(toplevel, &ToplevelEvents, &window);
  xdg_toplevel_set_app_id(toplevel, "vorlant");
  xdg_toplevel_set_title(toplevel, "Plot Dati");
  zxdg_toplevel_decoration_v1* decoration =
      zxdg_decoration_manager_v1_get_toplevel_decoration(decorations, toplevel);
  zxdg_toplevel_decoration_v1_add_listener(decoration, &DecorationModeEvents, nullptr);
  zxdg_toplevel_decoration_v1_set_mode(decoration, ZXDG_TOPLEVEL_DECORATION_V1_MODE_SERVER_SIDE);
  wl_surface_commit(surface);
}

// --- libdecor's frame, where the compositor leaves decorations to the window ---

void FrameConfigured(libdecor_frame* frame, libdecor_configuration* configuration, void* data) {
  Window& window = *static_cast<Window*>(data);
  int width = 0, height = 0;
  if (libdecor_configuration_get_content_size(configuration, frame, &width, &height) && width > 0 &&
      height > 0) {
    window.width = width;
    window.height = height;
  }
  libdecor_state* state = libdecor_state_new(window.width, window.height);
  libdecor_frame_commit(frame, state, configuration);
  libdecor_state_free(state);
  window.configured = true;
  // The title bar, drawn anew (active or not), shows with the window's commit.
  if (window.shown) wl_surface_commit(window.surface);
}

// The tables have reserved fields, left null.
libdecor_interface* LibdecorEvents() {
  static libdecor_interface events = [] {
    libdecor_interface table{};
    table.error = [](libdecor*, libdecor_error, const char* message) {
      std::fprintf(stderr, "bifurcation-wayland-floor: libdecor: %s\n", message);
    };
    return table;
  }();
  return &events;
}

libdecor_frame_interface* FrameEvents() {
  static libdecor_frame_interface events = [] {
    libdecor_frame_interface table{};
    table.configure = FrameConfigured;
    table.close = [](libdecor_frame*, void*) {};
    // Its decorations changed, in subsurfaces that show with the window's commit.
    table.commit = [](libdecor_frame*, void* data) {
      wl_surface_commit(static_cast<Window*>(data)->surface);
    };
    table.dismiss_popup = [](libdecor_frame*, const char*, void*) {};
    return table;
  }();
  return &events;
}

// --- The buffer ---

// A buffer of that size and its pixels, XRGB8888, to be written all over
// before it is attached, so nothing is cleared first.
wl_buffer* MakeBuffer(wl_shm* shm, int width, int height, std::uint32_t*& pixels) {
  const std::size_t bytes = std::size_t(width) * std::size_t(height) * 4;
  const int file = memfd_create("bifurcation-wayland-floor", MFD_CLOEXEC);
  if (file < 0) return nullptr;
  void* mapped = MAP_FAILED;
  if (ftruncate(file, static_cast<off_t>(bytes)) == 0)
    mapped = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, file, 0);
  if (mapped == MAP_FAILED) {
    close(file);
    return nullptr;
  }
  pixels = static_cast<std::uint32_t*>(mapped);
  wl_shm_pool* pool = wl_shm_create_pool(shm, file, static_cast<std::int32_t>(bytes));
  wl_buffer* buffer =
      wl_shm_pool_create_buffer(pool, 0, width, height, width * 4, WL_SHM_FORMAT_XRGB8888);
  wl_shm_pool_destroy(pool);
  close(file);
  return buffer;
}

void Show(wl_surface* surface, wl_buffer* buffer, int width, int height) {
  wl_surface_attach(surface, buffer, 0, 0);
  wl_surface_damage_buffer(surface, 0, 0, width, height);
  wl_surface_commit(surface);
}

}  // namespace

int main() {
  wl_display* display = wl_display_connect(nullptr);
  if (!display) return Fail("no Wayland compositor (WAYLAND_DISPLAY)");
  Globals globals;
  wl_registry* registry = wl_display_get_registry(display);
  wl_registry_add_listener(registry, &RegistryEvents, &globals);
  // The globals, then what the output tells of itself.
  if (wl_display_roundtrip(display) < 0 || wl_display_roundtrip(display) < 0)
    return Fail("the compositor does not answer");
  if (!globals.compositor || !globals.shm || !globals.shellName || !globals.screenWidth)
    return Fail("needs wl_compositor, wl_shm, xdg_wm_base and an output");
  // libdecor is started only where the compositor leaves decorations to the
  // window, as in the program, before the sweep.
  const bool decorated = globals.decorationsName != 0;
  libdecor* frames = decorated ? nullptr : libdecor_new(display, LibdecorEvents());
  if (!decorated && !frames) return Fail("libdecor does not start");
  const int pixelsPerCm = PixelsPerCmForScreen(globals.screenWidth);

  PointList points;
  SweepBifurcation(points);

  wl_surface* surface = wl_compositor_create_surface(globals.compositor);
  Window window{surface, static_cast<int>(WidthCm * pixelsPerCm),
                static_cast<int>(HeightCm * pixelsPerCm)};
  if (decorated) {
    MakeToplevel(registry, globals, surface, window);
  } else {
    libdecor_frame* frame = libdecor_decorate(frames, surface, FrameEvents(), &window);
    if (!frame) return Fail("libdecor makes no frame");
    libdecor_frame_set_app_id(frame, "vorlant");
    libdecor_frame_set_title(frame, "Plot Dati");
    libdecor_frame_map(frame);
  }
  // The first configure gives the window its size; nothing shows before it.
  while (!window.configured)
    if (wl_display_roundtrip(display) < 0) return Fail("the compositor went away");
  if (decorated) {
    // A compositor that decorates may tile (sway), and sizes a window only
    // once it shows: the window shows white at the asked size, as the
    // program's does, and the picture takes the size of the configure that
    // follows, if one comes within the program's two round trips.
    std::uint32_t* pixels = nullptr;
    wl_buffer* white = MakeBuffer(globals.shm, window.width, window.height, pixels);
    if (!white) return Fail("no shared memory for the buffer");
    std::fill_n(pixels, std::size_t(window.width) * std::size_t(window.height), 0xffffffffu);
    Show(surface, white, window.width, window.height);
    window.configured = false;
    for (int trip = 0; trip < 2 && !window.configured; ++trip)
      if (wl_display_roundtrip(display) < 0) return Fail("the compositor went away");
  }

  Canvas canvas(window.width, window.height);
  DrawBifurcationPicture(canvas, points, pixelsPerCm);

  // The canvas's 0x00RRGGBB as XRGB8888 with the unused byte set, as the
  // program's buffers have it.
  std::uint32_t* pixels = nullptr;
  wl_buffer* buffer = MakeBuffer(globals.shm, window.width, window.height, pixels);
  if (!buffer) return Fail("no shared memory for the buffer");
  const std::uint32_t* from = canvas.Pixels();
  for (std::size_t i = 0; i < std::size_t(window.width) * std::size_t(window.height); ++i)
    pixels[i] = from[i] | 0xff000000u;
  Show(surface, buffer, window.width, window.height);
  window.shown = true;
  if (wl_display_flush(display) < 0) return Fail("the compositor went away");

  PrintClosingLine();
  // The window stays, as the program's does, until the floor is ended.
  while (wl_display_dispatch(display) >= 0) {
  }
  return 0;
}
