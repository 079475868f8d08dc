"""Looking at an X screen the way a user does: windows by title, their frame
corners, the pixels shown, and the window manager's close message."""

import struct
import time
import zlib

from Xlib import X, display as xdisplay, error
from Xlib.ext import xtest
from Xlib.protocol import event as xevent


class Screen:
    def __init__(self, name=None):
        self.display = xdisplay.Display(name)
        self.root = self.display.screen().root
        self.width = self.display.screen().width_in_pixels
        self.height = self.display.screen().height_in_pixels
        self._net_wm_name = self.display.intern_atom("_NET_WM_NAME")
        self._utf8 = self.display.intern_atom("UTF8_STRING")
        self._protocols = self.display.intern_atom("WM_PROTOCOLS")
        self._delete = self.display.intern_atom("WM_DELETE_WINDOW")
        self.depth = self.display.screen().root_depth
        self._format = pixel_format(self.display)

    def close(self):
        self.display.close()

    def manages_windows(self):
        """Whether a window manager frames a window mapped now: one that has
        only claimed the screen may still be starting, and a window mapped
        then is never shown."""
        if not hasattr(self, "_probe"):
            self._probe = self.root.create_window(0, 0, 10, 10, 0, X.CopyFromParent)
        if self._probe.query_tree().parent.id == self.root.id:
            self._probe.map()  # again: a request the manager may have dropped
            self.display.sync()
            return False
        self._probe.destroy()
        self.display.sync()
        del self._probe
        return True

    def _title(self, window):
        try:
            prop = window.get_full_property(self._net_wm_name, self._utf8)
        except Exception:  # the window went away meanwhile
            return None
        return prop.value.decode("utf-8", "replace") if prop else None

    def windows_titled(self, title):
        """Mapped client windows with that title, in stacking order."""
        found = []
        pending = [self.root]
        while pending:
            window = pending.pop()
            try:
                children = window.query_tree().children
            except Exception:
                continue
            for child in children:
                if self._title(child) == title:
                    try:
                        if child.get_attributes().map_state == X.IsViewable:
                            found.append(child)
                    except Exception:
                        pass
                pending.append(child)
        return found

    def wait_for_windows(self, title, count, timeout=10.0):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            found = self.windows_titled(title)
            if len(found) >= count:
                return found
            time.sleep(0.05)
        raise AssertionError(f"{count} window(s) titled {title!r} did not appear")

    def frame_of(self, window):
        """The window's ancestor that is a child of the root: its frame."""
        while True:
            tree = window.query_tree()
            if tree.parent == self.root or tree.parent.id == self.root.id:
                return window
            window = tree.parent

    def frame_corner(self, window):
        geometry = self.frame_of(window).get_geometry()
        return geometry.x, geometry.y

    def drawing_area(self, window):
        """(x, y, width, height) of the window's drawing area on the screen."""
        geometry = window.get_geometry()
        origin = window.translate_coords(self.root, 0, 0)
        return -origin.x, -origin.y, geometry.width, geometry.height

    def drawing_area_if_open(self, window):
        """The window's drawing area, or None once its program has destroyed
        it (after it was listed, say)."""
        try:
            return self.drawing_area(window)
        except (error.BadDrawable, error.BadWindow):
            return None

    def grab(self, x=0, y=0, width=None, height=None):
        width = self.width if width is None else width
        height = self.height if height is None else height
        image = self.root.get_image(x, y, width, height, X.ZPixmap, 0xFFFFFFFF)
        return Picture(width, height, image.data, *self._format)

    def send_close(self, window):
        """What the window manager sends when the close button is pressed."""
        message = xevent.ClientMessage(
            window=window,
            client_type=self._protocols,
            data=(32, [self._delete, X.CurrentTime, 0, 0, 0]),
        )
        window.send_event(message, event_mask=X.NoEventMask)
        self.display.flush()

    def click(self, x, y, via=()):
        """A press and release of the left button at (x, y) of the screen,
        after the pointer has come from the corner by the points via, as a
        person's hand moves it: a nested compositor follows only the moves,
        and a title bar may answer a click only after the pointer has
        crossed it."""
        for point in ((0, 0), *via, (x, y)):
            xtest.fake_input(self.display, X.MotionNotify, x=point[0], y=point[1])
            self.display.sync()
            time.sleep(0.05)
        for kind in (X.ButtonPress, X.ButtonRelease):
            xtest.fake_input(self.display, kind, 1)
            self.display.sync()
            time.sleep(0.05)

    def move_pointer(self, x, y):
        xtest.fake_input(self.display, X.MotionNotify, x=x, y=y)
        self.display.sync()

    def wait_for_picture(self, window, expected, timeout=3.0):
        """The window's picture once its top-left part shows expected (or,
        after the timeout, as it is). The window may still be moving into
        place, as when the window manager animates a restore."""
        deadline = time.monotonic() + timeout
        while True:
            try:
                picture = self.grab(*self.drawing_area(window))
            except error.BadMatch:  # partly off the screen on its way
                if time.monotonic() > deadline:
                    raise
                time.sleep(0.05)
                continue
            shown = picture.crop(expected.width, expected.height)
            if shown.data == expected.data or time.monotonic() > deadline:
                return picture
            time.sleep(0.05)

    def _to_window_manager(self, window, message_type, values):
        message = xevent.ClientMessage(
            window=window, client_type=self.display.intern_atom(message_type),
            data=(32, values + [0] * (5 - len(values))))
        self.root.send_event(
            message, event_mask=X.SubstructureRedirectMask | X.SubstructureNotifyMask)
        self.display.flush()

    def resize(self, window, width, height):
        """Asks the window manager for a new drawing-area size, as dragging
        the frame's corner does."""
        window.configure(width=width, height=height)
        self.display.sync()
        self.wait_until(lambda: self.drawing_area(window)[2:] == (width, height),
                        f"size {width} x {height}")

    def minimise(self, window):
        self._to_window_manager(window, "WM_CHANGE_STATE", [3])  # IconicState
        self.wait_until(lambda: not self.is_viewable(window), "minimised")

    def restore(self, window):
        self._to_window_manager(window, "_NET_ACTIVE_WINDOW", [2, X.CurrentTime])
        self.wait_until(lambda: self.is_viewable(window), "restored")

    def is_viewable(self, window):
        return window.get_attributes().map_state == X.IsViewable

    def wait_until(self, condition, what, timeout=5.0):
        deadline = time.monotonic() + timeout
        while not condition():
            if time.monotonic() > deadline:
                raise AssertionError(f"window not {what} in time")
            time.sleep(0.05)

    def cover(self, x, y, width, height):
        """Maps a plain grey window over the area; returns it for uncover()."""
        cover = self.root.create_window(
            x, y, width, height, 0, self.display.screen().root_depth,
            background_pixel=0x808080, override_redirect=True)
        cover.map()
        self.display.sync()
        return cover

    def uncover(self, cover):
        cover.destroy()
        self.display.sync()


def pixel_format(display):
    """(bytes per pixel, red, green and blue masks) of the root window's
    pixels as the server sends them."""
    screen = display.screen()
    masks = next((v.red_mask, v.green_mask, v.blue_mask)
                 for d in screen.allowed_depths for v in d.visuals
                 if v.visual_id == screen.root_visual)
    bits = next(f.bits_per_pixel for f in display.display.info.pixmap_formats
                if f.depth == screen.root_depth)
    return bits // 8, masks


def channel(value, mask):
    """One colour channel widened to 0 ... 255."""
    shift = (mask & -mask).bit_length() - 1
    top = mask >> shift
    return ((value & mask) >> shift) * 255 // top


class Picture:
    def __init__(self, width, height, data, bytes_per_pixel=4,
                 masks=(0xFF0000, 0x00FF00, 0x0000FF)):
        self.width = width
        self.height = height
        self.data = data  # rows of pixels in the server's format
        self.bytes_per_pixel = bytes_per_pixel
        self.masks = masks

    def at(self, x, y):
        offset = (y * self.width + x) * self.bytes_per_pixel
        value = int.from_bytes(self.data[offset:offset + self.bytes_per_pixel], "little")
        return tuple(channel(value, mask) for mask in self.masks)

    def crop(self, width, height, x=0, y=0):
        """The width x height part whose top-left corner is at (x, y)."""
        size = self.bytes_per_pixel
        rows = [self.data[((y + row) * self.width + x) * size:
                          ((y + row) * self.width + x + width) * size]
                for row in range(height)]
        return Picture(width, height, b"".join(rows), size, self.masks)

    def differing_pixels(self, other):
        mine, theirs = memoryview(self.data), memoryview(other.data)
        size = self.bytes_per_pixel
        used = size if size != 4 else 3  # the fourth byte of 24-bit pixels is padding
        return sum(mine[i:i + used] != theirs[i:i + used] for i in range(0, len(mine), size))

    def save_png(self, path):
        rows = bytearray()
        for y in range(self.height):
            rows.append(0)
            for x in range(self.width):
                rows += bytes(self.at(x, y))

        def chunk(kind, body):
            return (struct.pack(">I", len(body)) + kind + body +
                    struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF))

        header = struct.pack(">IIBBBBB", self.width, self.height, 8, 2, 0, 0, 0)
        with open(path, "wb") as out:
            out.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
                      chunk(b"IDAT", zlib.compress(bytes(rows), 9)) + chunk(b"IEND", b""))



def read_png(data):
    """The Picture of a PNG file of 8-bit RGB or RGBA pixels, not
    interlaced, as screenshot tools write them."""
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError("not a PNG file")
    position, compressed = 8, []
    while position < len(data):
        length, kind = struct.unpack(">I4s", data[position:position + 8])
        body = data[position + 8:position + 8 + length]
        position += 12 + length
        if kind == b"IHDR":
            width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", body)
            if depth != 8 or colour not in (2, 6) or interlace:
                raise ValueError(f"PNG of depth {depth}, colour type {colour}: not read here")
        elif kind == b"IDAT":
            compressed.append(body)
        elif kind == b"IEND":
            break
    size = 3 if colour == 2 else 4
    stride = width * size
    raw = zlib.decompress(b"".join(compressed))
    pixels = bytearray()
    above = bytearray(stride)
    for y in range(height):
        start = y * (stride + 1)
        kind, line = raw[start], bytearray(raw[start + 1:start + 1 + stride])
        if kind == 1:  # Sub
            for i in range(size, stride):
                line[i] = (line[i] + line[i - size]) & 255
        elif kind == 2:  # Up
            line = bytearray((a + b) & 255 for a, b in zip(line, above))
        elif kind == 3:  # Average
            for i in range(stride):
                left = line[i - size] if i >= size else 0
                line[i] = (line[i] + ((left + above[i]) >> 1)) & 255
        elif kind == 4:  # Paeth
            for i in range(stride):
                a, c = (line[i - size], above[i - size]) if i >= size else (0, 0)
                b = above[i]
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        pixels += line
        above = line
    # Bytes R, G, B (, A) read as one little-endian number.
    return Picture(width, height, bytes(pixels), size, (0xFF, 0xFF00, 0xFF0000))
