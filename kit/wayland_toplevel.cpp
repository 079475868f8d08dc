// The kit's own xdg toplevel, where the Wayland compositor offers
// xdg-decoration: it asks for server-side decorations, answers the
// compositor's pings, and takes the toplevel's configures.
#include <wayland-client.h>

#include "kit/wayland_state.h"

namespace wayland {

namespace {

void Ping(void*, xdg_wm_base* shell, std::uint32_t serial) { xdg_wm_base_pong(shell, serial); }

constexpr xdg_wm_base_listener ShellEvents{.ping = Ping};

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

}  // namespace

// The shell and the decorations' manager, bound once all globals are known.
void StartToplevels(WaylandState& wl) {
  wl.shell = static_cast<xdg_wm_base*>(
      wl_registry_bind(wl.registry, *wl.shellName, &xdg_wm_base_interface, wl.shellVersion));
  xdg_wm_base_add_listener(wl.shell, &ShellEvents, nullptr);
  wl.decorations = static_cast<zxdg_decoration_manager_v1*>(
      wl_registry_bind(wl.registry, *wl.decorationsName, &zxdg_decoration_manager_v1_interface, 1));
}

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

}  // namespace wayland
