"""Runs each program as a user would and saves a picture of its window(s),
frame included, as docs/NAME.png. Needs an X screen with a window manager
(scripts/screenshots provides one)."""

import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "windows"))

import programs  # noqa: E402
import xscreen  # noqa: E402

RUNS = [("series", "3.7\n", 1), ("histogram", "3.7\n", 2), ("bifurcation", "", 1)]


def main():
    out_dir = os.path.join(HERE, "..", "docs")
    screen = xscreen.Screen()
    for name, typed, count in RUNS:
        program = programs.Program(name)
        program.type(typed)
        program.read_until(programs.CLOSING_LINE, timeout=60)
        windows = screen.wait_for_windows("Plot Dati", count)
        frames = [screen.frame_of(w).get_geometry() for w in windows]
        left = min(f.x for f in frames)
        top = min(f.y for f in frames)
        right = max(f.x + f.width + 2 * f.border_width for f in frames)
        bottom = max(f.y + f.height + 2 * f.border_width for f in frames)
        path = os.path.join(out_dir, name + ".png")
        screen.grab(left, top, right - left, bottom - top).save_png(path)
        print("saved", os.path.normpath(path))
        for window in windows:
            screen.send_close(window)
        code, _, _ = program.finish()
        if code != 0:
            sys.exit(f"vorlant-{name} exited with {code}")


if __name__ == "__main__":
    main()
