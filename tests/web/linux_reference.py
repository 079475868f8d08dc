"""What the Linux programs print and draw, for the browser tests to compare
the page with: each case runs the native program on a private Xvfb screen
of the width asked for (no window manager), types its input into a pipe as
a user would, waits for the closing line (or the end of a run that opens
no window) and reads each window's drawing area from the screen.

Reads a JSON list of cases on standard input, each
{"name": ..., "program": "series", "input": "3.7\\n", "screenWidth": 1024,
"pictures": true}; an input of null closes standard input at once (end of
input). Writes a JSON object: for each name, {"output": the combined
standard output and error, "windows": [{"width", "height", "rgb": base64
of the pixels' R, G, B bytes}] in the order the windows were opened}."""

import base64
import json
import os
import select
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "windows"))

from desktops import PrivateXServer  # noqa: E402
from programs import BIN, CLOSING_LINE  # noqa: E402
from xscreen import Screen  # noqa: E402

TITLE = "Plot Dati"


def run_case(case, server, screen):
    program = subprocess.Popen(
        [os.path.join(BIN, "vorlant-" + case["program"])], stdin=subprocess.PIPE,
        stdout=subprocess.PIPE, stderr=subprocess.STDOUT, env=server.env())
    try:
        if case["input"] is not None:
            program.stdin.write(case["input"].encode())
            program.stdin.flush()
        else:
            program.stdin.close()
        output = b""
        deadline = time.monotonic() + 30
        while CLOSING_LINE.encode() not in output:
            if not select.select([program.stdout], [], [], max(deadline - time.monotonic(), 0))[0]:
                raise RuntimeError(f"{case['name']}: no closing line in 30 s: {output[-300:]!r}")
            chunk = os.read(program.stdout.fileno(), 65536)
            if not chunk:
                break
            output += chunk
        windows = read_windows(screen) if case.get("pictures") else []
        return {"output": output.decode("utf-8", "replace"), "windows": windows}
    finally:
        program.kill()
        program.wait()
        for pipe in (program.stdin, program.stdout):
            if not pipe.closed:
                pipe.close()


def read_windows(screen):
    """Each window's drawing area, oldest first. The windows of one program
    open at one place, so each newer one is first moved below the older
    ones, and every place is read once the program has painted it again."""
    deadline = time.monotonic() + 10
    windows = []
    while time.monotonic() < deadline:
        windows = screen.windows_titled(TITLE)
        if windows:
            break
        time.sleep(0.05)
    pictures = []
    offset = 0  # the lowest edge of the windows moved so far
    # Stacking order: the window opened first is at the bottom.
    for index, window in enumerate(windows):
        x, y, width, height = screen.drawing_area(window)
        if index > 0:
            window.configure(x=x, y=offset + 10)
            screen.display.sync()
            y = offset + 10
            time.sleep(0.3)  # for the program to paint what the move uncovered
        offset = max(offset, y + height)
    for window in windows:
        x, y, width, height = screen.drawing_area(window)
        picture = wait_for_steady_picture(screen, x, y, width, height)
        pictures.append({"width": width, "height": height,
                         "rgb": base64.b64encode(rgb_bytes(picture)).decode()})
    return pictures


def rgb_bytes(picture):
    # A 24-bit screen's pixels are B, G, R and a padding byte.
    assert picture.bytes_per_pixel == 4 and picture.masks == (0xFF0000, 0xFF00, 0xFF)
    data = bytes(picture.data)
    rgb = bytearray(len(data) // 4 * 3)
    rgb[0::3], rgb[1::3], rgb[2::3] = data[2::4], data[1::4], data[0::4]
    return bytes(rgb)


def wait_for_steady_picture(screen, x, y, width, height):
    """The area once three readings 0.1 s apart agree."""
    readings = []
    for _ in range(100):
        readings = (readings + [screen.grab(x, y, width, height)])[-3:]
        if len(readings) == 3 and readings[0].data == readings[1].data == readings[2].data:
            return readings[-1]
        time.sleep(0.1)
    raise RuntimeError("the picture did not settle in 10 s")


def main():
    cases = json.load(sys.stdin)
    results = {}
    servers = {}
    try:
        for case in cases:
            width = case.get("screenWidth", 1024)
            if width not in servers:
                # Twice as high as wide: room for a program's windows one below the other.
                server = PrivateXServer(width=width, height=2 * width)
                servers[width] = (server, Screen(server.name))
            server, screen = servers[width]
            results[case["name"]] = run_case(case, server, screen)
    finally:
        for server, screen in servers.values():
            screen.close()
            server.kill()
    json.dump(results, sys.stdout)


if __name__ == "__main__":
    main()
