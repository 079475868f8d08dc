"""A D-Bus connection of the test's own, just enough to call methods with
string, object-path, integer and boolean arguments: a desktop's remote
control (mutter's RemoteDesktop) lives only as long as the connection that
made it, so a command-line client that connects anew for every call cannot
drive it."""

import os
import socket
import struct

METHOD_CALL, METHOD_RETURN, ERROR = 1, 2, 3
ALIGNMENT = {"y": 1, "b": 4, "u": 4, "i": 4, "s": 4, "o": 4, "g": 1, "v": 1, "a": 4, "(": 8}


class DBusError(Exception):
    pass


class Writer:
    def __init__(self):
        self.data = bytearray()

    def align(self, to):
        self.data += bytes(-len(self.data) % to)

    def put(self, kind, value):
        self.align(ALIGNMENT[kind])
        if kind == "y":
            self.data.append(value)
        elif kind in "bu":
            self.data += struct.pack("<I", int(value))
        elif kind == "i":
            self.data += struct.pack("<i", value)
        elif kind in "so":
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
        self.align(ALIGNMENT[kind])
        if kind == "y":
            self.at += 1
            return self.data[self.at - 1]
        if kind in "bui":
            self.at += 4
            return struct.unpack_from("<i" if kind == "i" else "<I", self.data, self.at - 4)[0]
        if kind in "so":
            length = self.get("u")
            self.at += length + 1
            return self.data[self.at - length - 1:self.at - 1].decode()
        if kind == "g":
            length = self.get("y")
            self.at += length + 1
            return self.data[self.at - length - 1:self.at - 1].decode()
        raise ValueError(f"type {kind!r} not read here")


def simple_types(signature):
    if any(kind not in "ybuisog" for kind in signature):
        raise ValueError(f"signature {signature!r} not handled here")
    return signature


class Connection:
    """A client connection to the bus at a unix:path= or unix:abstract=
    address."""

    def __init__(self, address):
        options = dict(part.split("=", 1) for part in address.split(":", 1)[1].split(","))
        where = options["path"] if "path" in options else "\0" + options["abstract"]
        self.socket = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.socket.settimeout(10)
        self.socket.connect(where)
        self.serial = 0
        self.received = b""
        uid = str(os.getuid()).encode().hex()
        self.socket.sendall(b"\0AUTH EXTERNAL " + uid.encode() + b"\r\n")
        while b"\r\n" not in self.received:
            self.received += self._receive()
        answer, self.received = self.received.split(b"\r\n", 1)
        if not answer.startswith(b"OK"):
            raise DBusError(f"the bus refused the connection: {answer!r}")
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
        """Calls the method; returns the values of its reply."""
        self.serial += 1
        body = Writer()
        for kind, value in zip(simple_types(signature), arguments):
            body.put(kind, value)
        fields = [(1, "o", path), (2, "s", interface), (3, "s", member), (6, "s", destination)]
        if signature:
            fields.append((8, "g", signature))
        header = Writer()
        for kind, value in (("y", ord("l")), ("y", METHOD_CALL), ("y", 0), ("y", 1)):
            header.put(kind, value)
        header.put("u", len(body.data))
        header.put("u", self.serial)
        array = Writer()
        for code, kind, value in fields:
            array.align(8)
            array.put("y", code)
            array.put("g", kind)
            array.put(kind, value)
        header.put("u", len(array.data))
        header.align(8)
        header.data += array.data
        header.align(8)
        self.socket.sendall(bytes(header.data + body.data))
        while True:
            kind, fields, values = self._message()
            if fields.get(5) != self.serial:
                continue  # a signal, or a reply to no call of ours
            if kind == ERROR:
                raise DBusError(f"{fields.get(4)}: {values[0] if values else ''}")
            if kind == METHOD_RETURN:
                return values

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
        values = []
        signature = fields.get(8, "")
        if body_length and all(kind in "ybuisog" for kind in signature):
            body = Reader(message[header_length:])
            values = [body.get(kind) for kind in signature]
        return message[1], fields, values
