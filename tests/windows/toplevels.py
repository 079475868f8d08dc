"""Other clients' windows as a taskbar sees them, through a compositor's
wlr-foreign-toplevel-management: their titles, in the order they opened,
and a close request, what a taskbar's close does. A Wayland client of the
tests' own, speaking the wire protocol itself; it draws nothing."""

import socket
import struct

MANAGER = "zwlr_foreign_toplevel_manager_v1"
# Events: wl_display's, wl_registry's, wl_callback's, the manager's and a
# handle's, by opcode.
DISPLAY_ERROR, REGISTRY_GLOBAL, CALLBACK_DONE = 0, 0, 0
MANAGER_TOPLEVEL = 0
HANDLE_TITLE, HANDLE_CLOSED = 0, 6
# Requests.
DISPLAY_SYNC, DISPLAY_GET_REGISTRY, REGISTRY_BIND = 0, 1, 0
HANDLE_CLOSE, HANDLE_DESTROY = 5, 7


class Unavailable(AssertionError):
    """The compositor offers no foreign toplevels."""


def _string(text):
    data = text.encode() + b"\0"
    return struct.pack("<I", len(data)) + data + b"\0" * (-len(data) % 4)


def _read_string(body, offset=0):
    length = struct.unpack_from("<I", body, offset)[0]
    return body[offset + 4: offset + 4 + length - 1].decode(errors="replace")


class Toplevels:
    """A connection to the compositor at that socket, listing its windows."""

    def __init__(self, path):
        self.connection = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.connection.settimeout(10)
        self.connection.connect(path)
        self.next_id = 2  # 1 is wl_display
        self.data = b""
        self.globals = {}  # interface: (name, version)
        self.handles = {}  # the compositor's object id: title, in the order they came
        self.manager = None
        self.registry = self._request(1, DISPLAY_GET_REGISTRY, new=True)
        self.roundtrip()
        if MANAGER not in self.globals:
            self.close_connection()
            raise Unavailable(f"the compositor offers no {MANAGER}")
        name, version = self.globals[MANAGER]
        self.manager = self._new_id()
        self._send(self.registry, REGISTRY_BIND, struct.pack("<I", name) + _string(MANAGER)
                   + struct.pack("<II", min(version, 3), self.manager))
        self.roundtrip()

    def titled(self, title):
        """The handles of the windows shown with that title, newest first."""
        self.roundtrip()
        return [h for h, shown in reversed(self.handles.items()) if shown == title]

    def close(self, handle):
        """Asks the compositor to close that window, as a taskbar does."""
        self._send(handle, HANDLE_CLOSE)
        self.roundtrip()

    def close_connection(self):
        self.connection.close()

    def roundtrip(self):
        """Handles the events up to the answer of a wl_display.sync."""
        callback = self._request(1, DISPLAY_SYNC, new=True)
        while not self._dispatch_until(callback):
            chunk = self.connection.recv(65536)
            if not chunk:
                raise ConnectionError("the compositor closed the connection")
            self.data += chunk

    def _new_id(self):
        self.next_id += 1
        return self.next_id - 1

    def _request(self, target, opcode, new=False):
        new_id = self._new_id() if new else None
        self._send(target, opcode, struct.pack("<I", new_id) if new else b"")
        return new_id

    def _send(self, target, opcode, body=b""):
        self.connection.sendall(struct.pack("<II", target, (8 + len(body)) << 16 | opcode) + body)

    def _dispatch_until(self, callback):
        """Handles the whole events received; True once callback is done."""
        while len(self.data) >= 8:
            target, word = struct.unpack_from("<II", self.data)
            size, opcode = word >> 16, word & 0xffff
            if len(self.data) < size:
                break
            body, self.data = self.data[8:size], self.data[size:]
            if target == 1 and opcode == DISPLAY_ERROR:
                raise ConnectionError(f"protocol error: {_read_string(body, 8)}")
            if target == self.registry and opcode == REGISTRY_GLOBAL:
                name = struct.unpack_from("<I", body)[0]
                interface = _read_string(body, 4)
                self.globals[interface] = (name, struct.unpack_from("<I", body, len(body) - 4)[0])
            elif target == callback and opcode == CALLBACK_DONE:
                return True
            elif target == self.manager and opcode == MANAGER_TOPLEVEL:
                self.handles[struct.unpack_from("<I", body)[0]] = None
            elif target in self.handles and opcode == HANDLE_TITLE:
                self.handles[target] = _read_string(body)
            elif target in self.handles and opcode == HANDLE_CLOSED:
                del self.handles[target]
                self._send(target, HANDLE_DESTROY)
        return False
