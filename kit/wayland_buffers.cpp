// The Wayland backend's buffers: two shm buffers per window, their memory
// allocated when they are made, and showing what was painted in one the
// compositor has released, with what was painted since that buffer was
// last brought up to date; the releases, read on a queue of their own.
#include <fcntl.h>
#include <poll.h>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstdint>
#include <cstring>

#include "kit/wayland_state.h"

namespace wayland {

namespace {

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

}  // namespace

// Destroying a buffer the compositor still holds is allowed as long as its
// pixels are never written again, and they are not.
void DestroyBuffer(Buffer& buffer) {
  if (buffer.buffer) wl_buffer_destroy(buffer.buffer);
  if (buffer.pixels) munmap(buffer.pixels, buffer.bytes);
  buffer = {};
}

namespace {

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

}  // namespace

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

}  // namespace wayland
