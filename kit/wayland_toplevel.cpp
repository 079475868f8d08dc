// The kit's own xdg toplevel, where the Wayland compositor offers
// xdg-decoration: it asks for server-side decorations, answers the
// compositor's pings, and takes the toplevel's configures; a first one that
// comes with a client-side answer waits for the kit to choose between this
// toplevel, bare, and libdecor's frame in its place.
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

void TakeConfigure(WaylandWindow& window, std::uint32_t serial) {
  xdg_surface_ack_configure(window.shellSurface, serial);
  window.exactSize = window.offeredExactly;
  Configured(window, ChosenSize(window, window.offeredWidth, window.offeredHeight));
}

// The decoration's answer comes before the configure it belongs to. Which
// kind of window it is to be is chosen once, by the opening, out of the
// dispatch (starting libdecor takes round trips of its own).
void ShellSurfaceConfigured(void* data, xdg_surface*, std::uint32_t serial) {
  auto& window = *static_cast<WaylandWindow*>(data);
  if (!window.configured && !Wayland().framesTried &&
      window.decorationMode == ZXDG_TOPLEVEL_DECORATION_V1_MODE_CLIENT_SIDE) {
    window.frameWanted = true;
    window.unackedSerial = serial;  // the latest, which acknowledges those before it
    return;
  }
  TakeConfigure(window, serial);
}

constexpr xdg_surface_listener ShellSurfaceEvents{.configure = ShellSurfaceConfigured};

// Server-side, the compositor's frame; client-side, the toplevel gives way
// to libdecor's frame where it can (a later change of mind is not followed).
constexpr zxdg_toplevel_decoration_v1_listener DecorationModeEvents{
    .configure =
        [](void* data, zxdg_toplevel_decoration_v1*, std::uint32_t mode) {
          static_cast<WaylandWindow*>(data)->decorationMode = mode;
        },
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

// The first configure, held back for a client-side answer, taken after all.
void KeepToplevel(WaylandWindow& window) {
  window.frameWanted = false;
  TakeConfigure(window, window.unackedSerial);
}

// The decoration before the toplevel, as the protocol wants. Before the
// window has shown anything, its surface, with no role object left, can be
// given another toplevel (libdecor's).
void UnmakeToplevel(WaylandWindow& window) {
  window.frameWanted = false;
  if (window.decoration) zxdg_toplevel_decoration_v1_destroy(window.decoration);
  if (window.toplevel) xdg_toplevel_destroy(window.toplevel);
  if (window.shellSurface) xdg_surface_destroy(window.shellSurface);
  window.decoration = nullptr;
  window.toplevel = nullptr;
  window.shellSurface = nullptr;
}

}  // namespace wayland
