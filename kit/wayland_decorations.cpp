// libdecor's frames, where the Wayland compositor offers no decorations or
// answers that the client decorates: starting libdecor (what it writes on
// standard error held back, one line of the kit's where no plugin of its
// loads, GTK's complaint about a missing seat left out), a frame in place
// of the kit's own toplevel, a frame's configures, sizes and close, and
// libdecor's own dispatch.
#include <fcntl.h>
#include <libdecor.h>
#include <link.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <string_view>
#include <utility>

#include "kit/decoration_words.h"
#include "kit/wayland_state.h"

namespace wayland {

namespace {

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
// room) so that the kit can tell it otherwise. Where standard error cannot
// be kept to be put back, it stays as it is, and the call's words go there.
template <typename Call>
std::string ErrorsOf(Call call) {
  int pipeEnds[2];
  if (pipe2(pipeEnds, O_CLOEXEC | O_NONBLOCK) != 0) {
    call();
    return {};
  }
  std::fflush(stderr);
  const int kept = dup(STDERR_FILENO);
  const bool held = kept >= 0 && dup2(pipeEnds[1], STDERR_FILENO) >= 0;
  close(pipeEnds[1]);
  call();
  std::string text;
  if (held) {
    std::fflush(stderr);
    int restored;
    do restored = dup2(kept, STDERR_FILENO);
    while (restored < 0 && errno == EINTR);
    char chunk[4096];
    for (ssize_t got; (got = read(pipeEnds[0], chunk, sizeof chunk)) > 0;)
      text.append(chunk, static_cast<std::size_t>(got));
  }
  if (kept >= 0) close(kept);
  close(pipeEnds[0]);
  return text;
}

void FrameConfigured(libdecor_frame* frame, libdecor_configuration* configuration, void* data) {
  auto& window = *static_cast<WaylandWindow*>(data);
  if (window.hidden) return;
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

// The decorations changed, in subsurfaces that show with the window's commit.
void CommitAsked(libdecor_frame*, void* data) {
  const auto& window = *static_cast<WaylandWindow*>(data);
  if (!window.hidden) wl_surface_commit(window.surface);
}

libdecor_frame_interface* FrameEvents() {
  static libdecor_frame_interface events = [] {
    libdecor_frame_interface table{};
    table.configure = FrameConfigured;
    table.close = [](libdecor_frame*, void* data) {
      const auto& window = *static_cast<WaylandWindow*>(data);
      if (!window.hidden) CloseAsked(window);
    };
    table.commit = CommitAsked;
    table.dismiss_popup = [](libdecor_frame*, const char*, void*) {};
    return table;
  }();
  return &events;
}

}  // namespace

// libdecor without a plugin says so in words of its own, and the windows
// have no title bar and no close button: the kit says that in one line of
// its own instead, with the package to install. Whether a plugin loaded.
bool StartDecorations(WaylandState& wl) {
  std::string errors =
      ErrorsOf([&wl] { wl.frames = libdecor_new(wl.display, DecorationEvents()); });
  const bool plugin = wl.frames && DecorationPluginLoaded();
  if (wl.frames && !plugin) {
    constexpr std::string_view own = "No plugins found, falling back on no decorations\n";
    if (const auto at = errors.find(own); at != std::string::npos) errors.erase(at, own.size());
    errors +=
        "attenzione: le finestre non hanno barra del titolo ne' pulsante di chiusura, manca un "
        "plugin di libdecor (su Debian: il pacchetto libdecor-0-plugin-1-cairo o "
        "libdecor-0-plugin-1-gtk)\n";
  }
  // GTK's complaint about a compositor with no seat (a headless one) tells
  // of input, which the kit never reads.
  if (!wl.seatOffered) errors = WithoutNoSeatComplaints(std::move(errors));
  WriteErrors(errors);
  return plugin;
}

// A size the window chose itself, for the frame drawn around it.
void CommitFrameSize(WaylandWindow& window) {
  if (!window.frame) return;
  libdecor_state* state = libdecor_state_new(window.surfaceWidth, window.surfaceHeight);
  libdecor_frame_commit(window.frame, state, nullptr);
  libdecor_state_free(state);
}

bool MakeFrame(WaylandState& wl, WaylandWindow& window, const std::string& title) {
  window.frame = libdecor_decorate(wl.frames, window.surface, FrameEvents(), &window);
  if (!window.frame) return false;
  libdecor_frame_set_app_id(window.frame, "vorlant");
  libdecor_frame_set_title(window.frame, title.c_str());
  libdecor_frame_map(window.frame);
  return true;
}

// The compositor has answered the first window's toplevel that the client
// decorates: libdecor, started then, frames it and every later window,
// with a title bar and a close button, where a plugin of its loads; where
// none does (the kit's line says what the windows lack) or libdecor cannot
// start, the kit's own toplevels stay, bare. False where the frame cannot
// be made.
bool FrameInstead(WaylandState& wl, WaylandWindow& window, const std::string& title) {
  wl.framesTried = true;
  const bool plugin = StartDecorations(wl);
  HoldLibwaylandWords();
  if (!plugin) {
    if (wl.frames) libdecor_unref(wl.frames);
    wl.frames = nullptr;
    KeepToplevel(window);
    return true;
  }
  UnmakeToplevel(window);
  return MakeFrame(wl, window, title);
}

// libdecor 0.1 destroys a frame's toplevel before its decoration, which a
// compositor offering xdg-decoration may end the program for. There a
// closed window's frame is only hidden (a null buffer unmaps its toplevel),
// with its surface and record, until the connection ends; whether it is.
bool HideFrame(WaylandState& wl, WaylandWindow& window) {
  if (!wl.decorationsName) return false;
  window.hidden = true;
  wl_surface_attach(window.surface, nullptr, 0, 0);
  wl_surface_commit(window.surface);
  wl.hiddenWindows.push_back(&window);
  return true;
}

// Before libdecor ends, and nothing read from the connection since: what
// the compositor makes of the order is never heard.
void EndHiddenFrames(WaylandState& wl) {
  for (WaylandWindow* window : wl.hiddenWindows) {
    libdecor_frame_unref(window->frame);
    wl_surface_destroy(window->surface);
    delete window;
  }
  wl.hiddenWindows.clear();
}

// libdecor's plugin may keep work of its own (GTK's main loop); it must never
// be the first to find the connection gone.
void DispatchDecorations(WaylandState& wl) {
  if (!wl.frames) return;
  if (ConnectionLost(wl.display)) ScreenLost();
  if (libdecor_dispatch(wl.frames, 0) < 0 && ConnectionLost(wl.display)) ScreenLost();
}

}  // namespace wayland
