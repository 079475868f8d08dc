"""A Wayland compositor of the tests' own, in a thread: just enough of the
protocol for the kit's own toplevels and for libdecor's frames (it offers
xdg-decoration and answers server-side, unless told to answer client-side
or not to offer it), behaving as a test asks where no real
compositor can be made to: configuring never, late, one side only or at
absurd sizes, closing a window while it opens, pinging, lacking a global.
It records what the program asks: the acknowledged configures, the pongs,
the committed buffers of the toplevels and the last one's pixels, the
subsurfaces (a frame's parts) and toplevels destroyed before their
decorations."""

import array
import mmap
import os
import queue
import shutil
import socket
import struct
import threading
import time

from desktops import private_runtime_dir
from xscreen import Picture

# Each request: its name and its arguments' kinds (u, i: 32 bits; s: string;
# o: object; h: file descriptor; n:IFACE: a new object; N: bind's new object).
REQUESTS = {
    "wl_display": [("sync", ["n:wl_callback"]), ("get_registry", ["n:wl_registry"])],
    "wl_registry": [("bind", ["u", "N"])],
    "wl_callback": [],
    "wl_compositor": [("create_surface", ["n:wl_surface"]), ("create_region", ["n:wl_region"])],
    "wl_region": [("destroy", []), ("add", list("iiii")), ("subtract", list("iiii"))],
    "wl_shm": [("create_pool", ["n:wl_shm_pool", "h", "i"])],
    "wl_shm_pool": [("create_buffer", ["n:wl_buffer", *"iiiiu"]), ("destroy", []),
                    ("resize", ["i"])],
    "wl_buffer": [("destroy", [])],
    "wl_surface": [("destroy", []), ("attach", list("oii")), ("damage", list("iiii")),
                   ("frame", ["n:wl_callback"]), ("set_opaque_region", ["o"]),
                   ("set_input_region", ["o"]), ("commit", []), ("set_buffer_transform", ["i"]),
                   ("set_buffer_scale", ["i"]), ("damage_buffer", list("iiii"))],
    "wl_output": [("release", [])],
    "wl_subcompositor": [("destroy", []), ("get_subsurface", ["n:wl_subsurface", "o", "o"])],
    "wl_subsurface": [("destroy", []), ("set_position", list("ii")), ("place_above", ["o"]),
                      ("place_below", ["o"]), ("set_sync", []), ("set_desync", [])],
    "xdg_wm_base": [("destroy", []), ("create_positioner", ["n:xdg_positioner"]),
                    ("get_xdg_surface", ["n:xdg_surface", "o"]), ("pong", ["u"])],
    "xdg_surface": [("destroy", []), ("get_toplevel", ["n:xdg_toplevel"]),
                    ("get_popup", ["n:xdg_popup", "o", "o"]),
                    ("set_window_geometry", list("iiii")), ("ack_configure", ["u"])],
    "xdg_toplevel": [("destroy", []), ("set_parent", ["o"]), ("set_title", ["s"]),
                     ("set_app_id", ["s"]), ("show_window_menu", list("ouii")),
                     ("move", list("ou")), ("resize", list("ouu")), ("set_max_size", list("ii")),
                     ("set_min_size", list("ii")), ("set_maximized", []),
                     ("unset_maximized", []), ("set_fullscreen", ["o"]),
                     ("unset_fullscreen", []), ("set_minimized", [])],
    "zxdg_decoration_manager_v1": [("destroy", []), ("get_toplevel_decoration",
                                                     ["n:zxdg_toplevel_decoration_v1", "o"])],
    "zxdg_toplevel_decoration_v1": [("destroy", []), ("set_mode", ["u"]), ("unset_mode", [])],
    "wp_viewporter": [("destroy", []), ("get_viewport", ["n:wp_viewport", "o"])],
    "wp_viewport": [("destroy", []), ("set_source", list("iiii")),
                    ("set_destination", list("ii"))],
    "wp_fractional_scale_manager_v1": [("destroy", []), ("get_fractional_scale",
                                                         ["n:wp_fractional_scale_v1", "o"])],
    "wp_fractional_scale_v1": [("destroy", [])],
}

GLOBALS = {"wl_compositor": 4, "wl_shm": 1, "xdg_wm_base": 1, "zxdg_decoration_manager_v1": 1,
           "wl_output": 3, "wp_viewporter": 1, "wp_fractional_scale_manager_v1": 1,
           "wl_subcompositor": 1}
SERVER_SIDE, CLIENT_SIDE = 2, 1  # xdg-decoration's modes
BASIC = ("wl_compositor", "wl_shm", "xdg_wm_base", "zxdg_decoration_manager_v1", "wl_output")


class Window:
    """A toplevel as the fake knows it."""

    def __init__(self, surface):
        self.surface = surface
        self.xdg_surface = None
        self.toplevel = None
        self.decoration = None
        self.mapped = False
        self.pending_buffer = None
        self.buffer = None  # the one committed last
        self.frames = []
        self.scale = 1
        self.destination = None  # the viewport's
        self.fractional = None
        self.parent = None  # a subsurface's
        self.position = (0, 0)


class FakeCompositor:
    """Started with the globals it offers and the test's hooks:
    first_configure(fake, window) at the window's first commit (default:
    0 x 0, the client's choice), mapped(fake, window) at its first buffer;
    answers=False: no round trip is ever answered; hangs_up: the first round
    trip is answered by hanging up; keep_first: the window's first buffer is
    held for ever and every later one released as soon as it is committed,
    as a compositor that copies a buffer's pixels may, where by default a
    buffer is released when the next one is committed; holds: the releases
    wait until the test lets them go (release_held); mode: the output's
    (width, height), told as is; decorating: xdg-decoration's answer to
    every toplevel."""

    def __init__(self, offered=BASIC, first_configure=None, mapped=None, keep_first=False,
                 answers=True, hangs_up=False, holds=False, mode=(1024, 768),
                 decorating=SERVER_SIDE):
        self.runtime_dir = private_runtime_dir()
        self.name = "wayland-fake"
        self.offered = offered
        self.first_configure = first_configure or (lambda fake, window: fake.configure(window))
        self.mapped = mapped or (lambda fake, window: None)
        self.keep_first = keep_first
        self.answers = answers  # to a round trip
        self.hangs_up = hangs_up
        self.holds = holds
        self.mode = mode
        self.decorating = decorating
        self.decorations = {}  # the live decorations' toplevels
        self.orphaned = []  # toplevels destroyed before their decorations
        self.output = None  # bound, where offered
        self.held = []  # the buffers whose releases wait
        self.calls = queue.SimpleQueue()  # for the compositor's thread
        self.serial = 0
        self.acks = []  # the serials acknowledged
        self.sent = []  # the configures' serials
        self.pongs = []
        self.commits = []  # (width, height, scale) of each buffer committed
        self.scale = 1
        self.listener = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.listener.bind(os.path.join(self.runtime_dir, self.name))
        self.listener.listen(1)
        self.objects = {1: ("wl_display", None)}
        self.windows = {}
        self.stopping = False
        self.client = None
        self.fds = []
        self.thread = threading.Thread(target=self._serve, daemon=True)
        self.thread.start()

    def env(self, base):
        return dict(base, WAYLAND_DISPLAY=self.name, XDG_RUNTIME_DIR=self.runtime_dir)

    def stop(self):
        self.stopping = True
        self.thread.join(5)
        self.listener.close()
        shutil.rmtree(self.runtime_dir)  # the socket, and what a toolkit put there

    # Events.

    def send(self, target, opcode, *args):
        body = b""
        for kind, value in args:
            if kind in "uo":
                body += struct.pack("<I", value)
            elif kind == "i":
                body += struct.pack("<i", value)
            elif kind == "s":
                text = value.encode() + b"\0"
                body += struct.pack("<I", len(text)) + text + b"\0" * (-len(text) % 4)
            elif kind == "a":
                body += struct.pack("<I", len(value)) + value + b"\0" * (-len(value) % 4)
        header = struct.pack("<II", target, (8 + len(body)) << 16 | opcode)
        try:
            self.client.sendall(header + body)
        except OSError:
            pass

    def configure(self, window, width=0, height=0):
        self.serial += 1
        self.sent.append(self.serial)
        self.send(window.toplevel, 0, ("i", width), ("i", height), ("a", b""))
        self.send(window.xdg_surface, 0, ("u", self.serial))

    def close(self, window):
        self.send(window.toplevel, 1)

    def release(self, buffer):
        if self.holds:
            self.held.append(buffer)
        else:
            self.send(buffer, 0)

    def release_held(self):
        """Lets the held releases go (in the compositor's thread: later)."""
        for buffer in self.held:
            self.send(buffer, 0)
        self.held = []

    def window(self):
        """The one window with a toplevel."""
        [window] = [window for window in self.windows.values() if window.toplevel]
        return window

    def later(self, call):
        """Runs call(self) in the compositor's thread and waits for it."""
        done = threading.Event()
        self.calls.put(lambda: (call(self), done.set()))
        done.wait(5)

    def ping(self):
        self.serial += 1
        self.send(self.shell, 0, ("u", self.serial))
        return self.serial

    def last_picture(self):
        """The last committed buffer's pixels, as a Picture."""
        pool, offset, width, height, stride = self.last_buffer
        rows = [pool[offset + row * stride: offset + row * stride + width * 4]
                for row in range(height)]
        return Picture(width, height, b"".join(rows))

    # Requests.

    def _serve(self):
        self.listener.settimeout(0.1)
        while not self.stopping and not self.client:
            try:
                self.client, _ = self.listener.accept()
            except socket.timeout:
                continue
        if not self.client:
            return
        self.client.settimeout(0.1)
        data = b""
        while not self.stopping:
            while not self.calls.empty():
                self.calls.get()()
            try:
                chunk, ancillary, _, _ = self.client.recvmsg(65536, socket.CMSG_SPACE(4 * 28))
            except socket.timeout:
                continue
            except OSError:
                break
            for level, kind, payload in ancillary:
                if level == socket.SOL_SOCKET and kind == socket.SCM_RIGHTS:
                    fds = array.array("i")
                    fds.frombytes(payload[:len(payload) - len(payload) % 4])
                    self.fds += list(fds)
            if not chunk:
                break
            data += chunk
            while len(data) >= 8:
                target, word = struct.unpack_from("<II", data)
                size = word >> 16
                if len(data) < size:
                    break
                self._request(target, word & 0xffff, data[8:size])
                data = data[size:]
        self.client.close()

    def _request(self, target, opcode, body):
        interface, state = self.objects.get(target, (None, None))
        if interface is None:
            return
        name, kinds = REQUESTS[interface][opcode]
        args, offset = [], 0
        for kind in kinds:
            if kind == "h":
                args.append(self.fds.pop(0))
                continue
            if kind == "N":
                length = struct.unpack_from("<I", body, offset)[0]
                text = body[offset + 4: offset + 4 + length - 1].decode()
                offset += 4 + length + (-length % 4)
                version, new = struct.unpack_from("<II", body, offset)
                offset += 8
                args.append((text, version, new))
                continue
            if kind == "s":
                length = struct.unpack_from("<I", body, offset)[0]
                args.append(body[offset + 4: offset + 4 + length - 1].decode())
                offset += 4 + length + (-length % 4)
                continue
            value = struct.unpack_from("<i" if kind == "i" else "<I", body, offset)[0]
            offset += 4
            if kind.startswith("n:"):
                self.objects[value] = (kind[2:], None)
            args.append(value)
        getattr(self, f"_{interface}_{name}", lambda *a: None)(target, *args)

    def _wl_display_sync(self, _, callback):
        if self.hangs_up:
            self.client.shutdown(socket.SHUT_RDWR)
            return
        if not self.answers:
            return
        self.send(callback, 0, ("u", self.serial))
        self.send(1, 1, ("u", callback))  # delete_id

    def _wl_display_get_registry(self, _, registry):
        for number, interface in enumerate(self.offered, 1):
            self.send(registry, 0, ("u", number), ("s", interface), ("u", GLOBALS[interface]))

    def _wl_registry_bind(self, _, name, new):
        interface, version, new_id = new
        self.objects[new_id] = (interface, None)
        if interface == "wl_output":
            self.output = self.output or new_id  # the program's own, bound first
            self.send(new_id, 0, *[("i", 0)] * 5, ("s", "fake"), ("s", "fake"), ("i", 0))
            self.send(new_id, 1, ("u", 3), ("i", self.mode[0]), ("i", self.mode[1]),
                      ("i", 60000))
            self.send(new_id, 3, ("i", self.scale))
            self.send(new_id, 2)
        elif interface == "wl_shm":
            for shm_format in (0, 1):  # argb8888 and xrgb8888, which every compositor has
                self.send(new_id, 0, ("u", shm_format))
        elif interface == "xdg_wm_base":
            self.shell = new_id

    def _wl_compositor_create_surface(self, _, surface):
        self.windows[surface] = Window(surface)

    def _wl_shm_create_pool(self, pool, new, fd, size):
        self.objects[new] = ("wl_shm_pool", mmap.mmap(fd, size, mmap.MAP_SHARED, mmap.PROT_READ))
        os.close(fd)

    def _wl_shm_pool_create_buffer(self, pool, new, offset, width, height, stride, _):
        self.objects[new] = ("wl_buffer", (self.objects[pool][1], offset, width, height, stride))

    def _wl_surface_attach(self, surface, buffer, x, y):
        self.windows[surface].pending_buffer = buffer

    def _wl_surface_set_buffer_scale(self, surface, scale):
        self.windows[surface].scale = scale

    def _wl_surface_frame(self, surface, callback):
        self.windows[surface].frames.append(callback)

    def _wl_surface_commit(self, surface):
        window = self.windows[surface]
        if window.toplevel and not window.xdg_surface_configured:
            window.xdg_surface_configured = True
            self.first_configure(self, window)
            return
        if window.pending_buffer and not window.toplevel:  # a subsurface's
            window.buffer, window.pending_buffer = window.pending_buffer, None
        if window.pending_buffer:
            if self.keep_first and window.mapped:
                self.release(window.pending_buffer)
            elif not self.keep_first and window.buffer and window.buffer != window.pending_buffer:
                self.release(window.buffer)  # the earlier one is released
            window.buffer, window.pending_buffer = window.pending_buffer, None
            pool, offset, width, height, stride = self.objects[window.buffer][1]
            self.commits.append((width, height, window.scale, window.destination))
            self.last_buffer = (pool, offset, width, height, stride)
            if not window.mapped:
                window.mapped = True
                self.mapped(self, window)
                if self.output:
                    self.send(surface, 0, ("o", self.output))  # enter: on the output now
        for callback in window.frames:
            self.send(callback, 0, ("u", int(time.monotonic() * 1000) & 0xffffffff))
            self.send(1, 1, ("u", callback))
        window.frames = []

    def _wl_subcompositor_get_subsurface(self, _, new, surface, parent):
        self.objects[new] = ("wl_subsurface", self.windows[surface])
        self.windows[surface].parent = parent

    def _wl_subsurface_set_position(self, subsurface, x, y):
        self.objects[subsurface][1].position = (x, y)

    def frame_parts(self, window):
        """(x, y, width, height) of each subsurface of the window's surface
        that shows a buffer, as placed around it."""
        return [(*part.position, *self.objects[part.buffer][1][2:4])
                for part in self.windows.values()
                if part.parent == window.surface and part.buffer in self.objects]

    def _wp_viewporter_get_viewport(self, _, new, surface):
        self.objects[new] = ("wp_viewport", self.windows[surface])

    def _wp_viewport_set_destination(self, viewport, width, height):
        self.objects[viewport][1].destination = (width, height)

    def _wp_fractional_scale_manager_v1_get_fractional_scale(self, _, new, surface):
        self.windows[surface].fractional = new

    def prefer_scale(self, window, scale120):
        self.send(window.fractional, 0, ("u", scale120))

    def _xdg_wm_base_get_xdg_surface(self, _, new, surface):
        window = self.windows[surface]
        window.xdg_surface = new
        window.xdg_surface_configured = False
        self.objects[new] = ("xdg_surface", window)

    def _xdg_wm_base_pong(self, _, serial):
        self.pongs.append(serial)

    def _xdg_surface_get_toplevel(self, xdg_surface, new):
        self.objects[xdg_surface][1].toplevel = new

    def _xdg_toplevel_destroy(self, toplevel):
        if toplevel in self.decorations.values():
            self.orphaned.append(toplevel)

    def _xdg_surface_ack_configure(self, _, serial):
        self.acks.append(serial)

    def _zxdg_decoration_manager_v1_get_toplevel_decoration(self, _, new, toplevel):
        self.decorations[new] = toplevel
        self.send(new, 0, ("u", self.decorating))

    def _zxdg_toplevel_decoration_v1_destroy(self, decoration):
        self.decorations.pop(decoration, None)
