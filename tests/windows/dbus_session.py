"""A D-Bus connection of the test's own, just enough to call methods with
arguments of the basic types, dictionaries of them (a{sv} options) and
file descriptors, and to read any reply: a desktop's remote control
(mutter's RemoteDesktop) lives only as long as the connection that made it,
so a command-line client that connects anew for every call cannot drive it,
and a screenshot (kwin's ScreenShot2) comes through a pipe the caller
passes."""

import array
import os
import socket
import struct

METHOD_CALL, METHOD_RETURN, ERROR, SIGNAL = 1, 2, 3, 4
# Fixed-size basic types: (struct format, size).
FIXED = {"y": ("B", 1), "b": ("I", 4), "n": ("h", 2), "q": ("H", 2), "i": ("i", 4),
         "u": ("I", 4), "h": ("I", 4), "x": ("q", 8), "t": ("Q", 8), "d": ("d", 8)}
ALIGNMENT = {**{kind: size for kind, (_, size) in FIXED.items()},
             "s": 4, "o": 4, "g": 1, "v": 1, "a": 4, "(": 8, "{": 8}


class DBusError(Exception):
    pass


def complete_types(signature):
    """The signature's complete types, one by one: "a{sv}h" gives "a{sv}", "h"."""
    types, at = [], 0
    while at < len(signature):
        end = at
        while signature[end] == "a":
            end += 1
        if signature[end] in "({":
            depth = 0
            for end in range(end, len(signature)):
                depth += {"(": 1, "{": 1, ")": -1, "}": -1}.get(signature[end], 0)
                if depth == 0:
                    break
        types.append(signature[at:end + 1])
        at = end + 1
    return types


class Writer:
    def __init__(self):
        self.data = bytearray()

    def align(self, to):
        self.data += bytes(-len(self.data) % to)

    def put(self, kind, value):
        """Writes a value of a basic type, or a dictionary as a{sv} whose
        values are booleans, integers (i) or strings."""
        self.align(ALIGNMENT[kind[0]])
        if kind == "a{sv}":
            self.data += bytes(4)
            length_at = len(self.data) - 4
            self.align(8)
            begin = len(self.data)
            for key, entry in value.items():
                self.align(8)
                self.put("s", key)
                inner = "b" if isinstance(entry, bool) else "i" if isinstance(entry, int) else "s"
                self.put("g", inner)
                self.put(inner, entry)
            struct.pack_into("<I", self.data, length_at, len(self.data) - begin)
        elif kind in FIXED:
            form, _ = FIXED[kind]
            self.data += struct.pack("<" + form, value)
        elif kind in ("s", "o"):
            encoded = value.encode()
            self.data += struct.pack("<I", len(encoded)) + encoded + b"\0"
        elif kind == "g":
            encoded = value.encode()
            self.data += bytes([len(encoded)]) + encoded + b"\0"
        else:
            raise ValueError(f"type {kind!r} not written here")


class Reader:
    def __init__(self, data):
        self.data = data
        self.at = 0

    def align(self, to):
        self.at += -self.at % to

    def get(self, kind):
        """A value of any complete type: arrays as lists (of dictionary
        entries: as a dict), structures as tuples, variants as their value."""
        self.align(ALIGNMENT[kind[0]])
        if kind in FIXED:
            form, size = FIXED[kind]
            self.at += size
            return struct.unpack_from("<" + form, self.data, self.at - size)[0]
        if kind in ("s", "o", "g"):
            length = self.get("y" if kind == "g" else "u")
            self.at += length + 1
            return self.data[self.at - length - 1:self.at - 1].decode()
        if kind == "v":
            return self.get(self.get("g"))
        if kind[0] == "a":
            length = self.get("u")
            self.align(ALIGNMENT[kind[1]])
            end, items = self.at + length, []
            while self.at < end:
                items.append(self.get(kind[1:]))
            return dict(items) if kind[1] == "{" else items
        if kind[0] in "({":
            return tuple(self.get(inner) for inner in complete_types(kind[1:-1]))
        raise ValueError(f"type {kind!r} not read here")


class Connection:
    """A client connection to the bus at a unix:path= or unix:abstract=
    address, which may pass file descriptors."""

    def __init__(self, address):
        options = dict(part.split("=", 1) for part in address.split(":", 1)[1].split(","))
        where = options["path"] if "path" in options else "\0" + options["abstract"]
        self.socket = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.socket.settimeout(10)
        self.socket.connect(where)
        self.serial = 0
        self.received = b""
        self.signals = []  # (path, interface, member, values) as they came
        uid = str(os.getuid()).encode().hex()
        self.socket.sendall(b"\0AUTH EXTERNAL " + uid.encode() + b"\r\n")
        while b"\r\n" not in self.received:
            self.received += self._receive()
        answer, self.received = self.received.split(b"\r\n", 1)
        if not answer.startswith(b"OK"):
            raise DBusError(f"the bus refused the connection: {answer!r}")
        self.socket.sendall(b"NEGOTIATE_UNIX_FD\r\n")
        while b"\r\n" not in self.received:
            self.received += self._receive()
        answer, self.received = self.received.split(b"\r\n", 1)
        self.passes_fds = answer.startswith(b"AGREE_UNIX_FD")
        self.socket.sendall(b"BEGIN\r\n")
        self.call("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                  "Hello")

    def close(self):
        self.socket.close()

    def _receive(self):
        chunk = self.socket.recv(65536)
        if not chunk:
            raise DBusError("the bus closed the connection")
        return chunk

    def call(self, destination, path, interface, member, signature="", *arguments):
        """Calls the method; returns the values of its reply. An argument of
        type h is a file descriptor of ours, passed along."""
        self.serial += 1
        body = Writer()
        fds = []
        for kind, value in zip(complete_types(signature), arguments):
            if kind == "h":
                fds.append(value)
                value = len(fds) - 1
            body.put(kind, value)
        fields = [(1, "o", path), (2, "s", interface), (3, "s", member), (6, "s", destination)]
        if signature:
            fields.append((8, "g", signature))
        if fds:
            if not self.passes_fds:
                raise DBusError("the bus passes no file descriptors")
            fields.append((9, "u", len(fds)))
        header = Writer()
        for kind, value in (("y", ord("l")), ("y", METHOD_CALL), ("y", 0), ("y", 1)):
            header.put(kind, value)
        header.put("u", len(body.data))
        header.put("u", self.serial)
        listed = Writer()
        for code, kind, value in fields:
            listed.align(8)
            listed.put("y", code)
            listed.put("g", kind)
            listed.put(kind, value)
        header.put("u", len(listed.data))
        header.align(8)
        header.data += listed.data
        header.align(8)
        message = bytes(header.data + body.data)
        if fds:
            sent = self.socket.sendmsg(
                [message], [(socket.SOL_SOCKET, socket.SCM_RIGHTS, array.array("i", fds))])
            message = message[sent:]
        self.socket.sendall(message)
        while True:
            kind, fields, values = self._message()
            if kind == SIGNAL:
                self.signals.append((fields.get(1), fields.get(2), fields.get(3), values))
            if fields.get(5) != self.serial:
                continue  # a signal, or a reply to no call of ours
            if kind == ERROR:
                raise DBusError(f"{fields.get(4)}: {values[0] if values else ''}")
            if kind == METHOD_RETURN:
                return values

    def signal(self, path, interface, member):
        """The values of the first such signal since the last one taken,
        waited for (subscribe with the bus's AddMatch first)."""
        while True:
            for index, (*source, values) in enumerate(self.signals):
                if source == [path, interface, member]:
                    del self.signals[index]
                    return values
            kind, fields, values = self._message()
            if kind == SIGNAL:
                self.signals.append((fields.get(1), fields.get(2), fields.get(3), values))

    def _message(self):
        """(type, header fields by code, body values) of the next message."""
        while len(self.received) < 16:
            self.received += self._receive()
        if self.received[0:1] != b"l":
            raise DBusError("a big-endian message: not read here")
        body_length, _, fields_length = struct.unpack_from("<III", self.received, 4)
        header_length = 16 + fields_length + (-(16 + fields_length) % 8)
        while len(self.received) < header_length + body_length:
            self.received += self._receive()
        message = self.received[:header_length + body_length]
        self.received = self.received[header_length + body_length:]
        reader = Reader(message)
        reader.at = 16
        fields = {}
        while reader.at < 16 + fields_length:
            reader.align(8)
            code = reader.get("y")
            fields[code] = reader.get(reader.get("g"))
        body = Reader(message[header_length:])
        values = [body.get(kind) for kind in complete_types(fields.get(8, ""))]
        return message[1], fields, values
