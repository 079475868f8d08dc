"""What a tiling compositor does to the programs' windows beyond the sway
row's checks (test_desktops.py): a program started while another's
windows open or close, an output's scale changed under a running program,
a window on a second output of another scale, a fractional scale told as
the next integer one, a floating window across outputs of two scales, and
a floating window resized to any size."""

import collections
import json
import math
import os
import re
import time

import desktops
import programs
from plot_model import WHITE, scanned_model, series_model
from programs import (CLOSING_LINE, ProgramTest, histogram_expected, memory_kb, series_expected,
                      wait_until_quiet)

ROW = desktops.ROWS["sway"]


class OnSway(ProgramTest):
    def setUp(self):
        try:
            self.desktop = ROW.start()
        except desktops.DesktopUnavailable as reason:
            self.skipTest(f"sway: {reason}")
        self.addCleanup(self.desktop.stop)
        self.view = desktops.Viewer(ROW, self.desktop)

    def sway(self, *command):
        return json.loads(self.desktop._run(["swaymsg", "-s", self.desktop._sway_socket(),
                                             *command]) or b"null")

    def series(self):
        program = self.start("series", self.desktop.env(), self.desktop.bin_dir,
                             **self.desktop.run_options())
        program.type("3.7\n")
        program.read_until(CLOSING_LINE)
        return program

    def grab(self, area, output=None, scale=1):
        """A window's drawing area as the output shows it, in its own pixels."""
        shot = desktops.xscreen.read_png(self.desktop._run(
            ["grim", *(["-o", output] if output else []), "-"]))
        x, y, width, height = (side * scale for side in area)
        return shot.crop(width, height, x, y)

    def logged_series(self):
        """vorlant-series with libwayland's log of its requests in a file of
        the desktop's runtime folder; and that file's path."""
        log = os.path.join(self.desktop.runtime_dir, "requests.log")
        env = dict(self.desktop.env(), WAYLAND_DEBUG="client", VORLANT_REQUESTS_LOG=log)
        program = self.start("series", env, self.desktop.bin_dir,
                             ("sh", "-c", 'exec "$0" 2>"$VORLANT_REQUESTS_LOG"'),
                             **self.desktop.run_options())
        program.type("3.7\n")
        program.read_until(CLOSING_LINE)
        return program, log

    def settled(self, program, log, check):
        """The window, its last buffer and the failures check(window, buffer)
        gives, once there are none or 5 s on (sway tiles a new window after
        its first frame)."""
        deadline = time.monotonic() + 5
        while True:
            wait_until_quiet(program.process.pid)
            window = self.desktop.windows(desktops.TITLE)[0]
            buffer = last_buffer(log)
            failures = check(window, buffer)
            if not failures or time.monotonic() > deadline:
                return window, buffer, failures
            time.sleep(0.1)

    def shown_part(self, output, area):
        """The part of the window's drawing area (in surface units) an
        output shows, in its own pixels, read as raw pixels (faster than a
        PNG); those on its edges, which sway may blend with what is beside
        at a fractional scale, left out."""
        shot = self.desktop._run(["grim", "-t", "ppm", "-o", output["name"], "-"])
        # P6, width, height, 255, one white space, the pixels.
        header = re.match(rb"P6\s+(\d+)\s+(\d+)\s+255\s", shot)
        picture = desktops.xscreen.Picture(int(header[1]), int(header[2]), shot[header.end():],
                                           3, (0xFF, 0xFF00, 0xFF0000))
        rect, scale = output["rect"], output["scale"]
        x, y, width, height = area
        left, top = max(x, rect["x"]), max(y, rect["y"])
        right = min(x + width, rect["x"] + rect["width"])
        bottom = min(y + height, rect["y"] + rect["height"])
        corner = [math.ceil((side - origin) * scale) + 1
                  for side, origin in ((left, rect["x"]), (top, rect["y"]))]
        end = [math.floor((side - origin) * scale) - 1
               for side, origin in ((right, rect["x"]), (bottom, rect["y"]))]
        return picture.crop(max(0, end[0] - corner[0]), max(0, end[1] - corner[1]), *corner)

    def test_at_a_scale_of_1_5_the_window_fills_its_tile_in_the_outputs_pixels(self):
        # sway 1.7 tells 1.5 as 2 and shows the window scaled down by 3/4;
        # sway 1.10 tells 1.5 itself. Either way: the plot's colours and
        # their mixes, without the grey beside a smaller surface.
        for mode in ("1024x768", "1920x1080"):
            with self.subTest(mode=mode):
                self.sway("output", "HEADLESS-1", "mode", mode, "scale", "1.5")
                output = self.sway("-t", "get_outputs")[0]
                self.assertEqual(output["scale"], 1.5)
                program, log = self.logged_series()

                def check(window, buffer):
                    _, _, width, height = window.area
                    failures = {}
                    # At 2 where sway 1.7 tells 1.5 as 2, at 1.5 where
                    # sway offers fractional scales.
                    scale120 = buffer[2] if buffer[2] in (180, 240) else 240
                    if buffer != (pixels(width, scale120), pixels(height, scale120), scale120):
                        failures["buffer"] = buffer
                    shown = self.shown_part(output, window.area)
                    for name, count in (("off-colour pixels", off_colour(shown)),
                                        ("edge pixels not white", unpainted_edges(shown))):
                        if count:
                            failures[name] = count
                    return failures

                window, buffer, failures = self.settled(program, log, check)
                program.kill()  # first: the next mode's window is tiled alone
                wait_for_no_window(self)
                self.assertEqual(failures, {}, f"tile {window.area[2:]} units, buffer "
                                               f"{buffer[:2]} at scale {buffer[2]}/120")

    def test_a_floating_window_across_outputs_of_scales_1_and_2_keeps_its_size(self):
        self.sway("create_output")
        # Placed side by side by hand: sway would put the first one beyond.
        self.sway("output", "HEADLESS-1", "position", "0", "0")
        self.sway("output", "HEADLESS-2", "mode", "1024x768", "scale", "2", "position", "1024",
                  "0")
        self.sway('for_window [title="Plot Dati"] floating enable')
        program, log = self.logged_series()
        wait_until_quiet(program.process.pid)
        window = self.desktop.windows(desktops.TITLE)[0]
        self.sway(f"[con_id={window.key}] move absolute position 674 0")
        outputs = {o["name"]: o for o in self.sway("-t", "get_outputs")}

        def check(window, buffer):
            # 700 x 350 units, as it opened (20 x 10 cm at 35 pixels a
            # centimetre), in pixels of scale 2, the larger of the two.
            failures = {}
            if window.area[2:] != (700, 350):
                failures["units"] = window.area[2:]
            if buffer != (1400, 700, 240):
                failures["buffer"] = buffer
            for name, output in outputs.items():
                shown = self.shown_part(output, window.area)
                if shown.width < 200:  # well across both
                    failures[f"pixels wide on {name}"] = shown.width
                elif off_colour(shown):
                    failures[f"off-colour pixels on {name}"] = off_colour(shown)
            return failures

        window, _, failures = self.settled(program, log, check)
        self.assertEqual(failures, {}, f"at {window.area[:2]}")

    def test_a_program_started_while_another_opens_or_closes_fills_its_tile(self):
        _, points = series_expected(3.7)
        for gap, histogram_open in ((0.1, True), (0.1, False), (0.0, False)):
            with self.subTest(gap=gap, histogram_open=histogram_open):
                histogram = self.start("histogram", self.desktop.env(), self.desktop.bin_dir,
                                       **self.desktop.run_options())
                histogram.type("3.7\n")
                histogram.read_until(CLOSING_LINE)
                if not histogram_open:
                    histogram.kill()
                time.sleep(gap)
                program = self.series()
                count = 3 if histogram_open else 1
                window, shown, model = self.view.shown(self.view.asked(20, 10), count,
                                                       lambda window: series_model(
                    points, self.view.ppcm(), *self.view.layout_cm(window, 20, 10)))
                self.assertEqual({tip: shown.at(*tip) for tip in model.heads},
                                 {tip: model.colour(*tip) for tip in model.heads})
                program.kill()
                histogram.kill()
                wait_for_no_window(self)

    def test_the_picture_follows_an_output_scale_changed_under_it(self):
        _, points = series_expected(3.7)
        program = self.series()
        window, _, _ = self.view.shown(self.view.asked(20, 10), 1, lambda window: series_model(
            points, self.view.ppcm(), *self.view.layout_cm(window, 20, 10)))
        laid_out = self.view.layout_cm(window, 20, 10)
        self.sway("output", "HEADLESS-1", "scale", "2")
        # The tile, half as many surface units now, is as many pixels as
        # before less the gaps: the plot, sharp, all but its last pixels.
        model = series_model(points, self.view.ppcm(), *laid_out)
        deadline = time.monotonic() + 5
        while True:
            window = self.desktop.windows(desktops.TITLE)[0]
            wrong = model.mismatches(self.grab(window.area, scale=2))
            if not wrong or time.monotonic() > deadline:
                break
            time.sleep(0.1)
        self.assertEqual(wrong[:20], [])
        self.assertIsNone(program.process.poll())

    def test_a_window_on_a_second_output_of_scale_2_is_drawn_in_its_pixels(self):
        _, points = series_expected(3.7)
        self.sway("create_output")
        self.sway("output", "HEADLESS-2", "mode", "1024x768", "scale", "2")
        self.sway("focus", "output", "HEADLESS-2")
        program = self.series()
        wait_until_quiet(program.process.pid)
        window = self.desktop.windows(desktops.TITLE)[0]
        outputs = {o["name"]: o["rect"] for o in self.sway("-t", "get_outputs")}
        x, y, width, height = window.area
        area = (x - outputs["HEADLESS-2"]["x"], y - outputs["HEADLESS-2"]["y"], width, height)
        # Its tile is 2 x the logical size in pixels: the plot is laid out
        # in those, 35 pixels a centimetre as on the first output.
        laid_out = [desktops.area_cm(2 * side, self.view.ppcm()) for side in (width, height)]
        model = series_model(points, self.view.ppcm(), *laid_out)
        self.assertEqual(model.mismatches(self.grab(area, "HEADLESS-2", 2))[:20], [])

    def test_a_floating_window_resized_beyond_the_screen_keeps_its_memory_bounded(self):
        self.sway("floating_maximum_size -1 x -1")  # one word: -1 is no option
        self.sway('for_window [title="Plot Dati"] floating enable')
        program = self.series()
        wait_until_quiet(program.process.pid)
        before = memory_kb(program.process.pid, "VmRSS")
        self.sway(f'[title="{desktops.TITLE}"] resize set 20000 20000')
        wait_until_quiet(program.process.pid)
        # Two buffers and the backing copy of 1024 x 768 at most, 9 MiB:
        # far below the 4.5 GiB that 20000 x 20000 would take.
        self.assertLess(memory_kb(program.process.pid, "VmHWM") - before, 64 * 1024,
                        "kB more at the peak")
        self.assertIsNone(program.process.poll())


def pixels(units, scale120):
    """A side's pixels at that scale, halves rounded up."""
    return (units * scale120 + 60) // 120


def last_buffer(log):
    """(width, height, scale120): the last buffer the program made and the
    surface's last scale in 120ths, the fractional scale told where sway
    offers it (sway 1.10), else the buffer scale set, as libwayland logged
    its requests and events (wl_buffer@30 up to libwayland 1.22, wl_buffer#30
    from 1.23)."""
    with open(log, errors="replace") as text:
        requests = text.read()
    sizes = re.findall(r"create_buffer\(new id wl_buffer[@#]\d+, -?\d+, (\d+), (\d+),", requests)
    fractional = re.findall(r"wp_fractional_scale_v1[@#]\d+\.preferred_scale\((\d+)\)", requests)
    scales = re.findall(r"wl_surface[@#]\d+\.set_buffer_scale\((\d+)\)", requests)
    if fractional:
        scale120 = int(fractional[-1])
    else:
        scale120 = 120 * (int(scales[-1]) if scales else 1)
    return (*map(int, sizes[-1] if sizes else (0, 0)), scale120)


def colours(picture):
    """How many pixels of each colour a picture of 3-byte RGB pixels has."""
    data = picture.data
    return collections.Counter(zip(data[0::3], data[1::3], data[2::3]))


def off_colour(picture):
    """How many pixels show a colour that no mix of the plot's white, black
    and red makes (sway may blend them as it scales): green and blue
    alike, red no less."""
    return sum(count for (red, green, blue), count in colours(picture).items()
               if green != blue or red < green)


def unpainted_edges(picture, band=4):
    """How many pixels of the band along a drawing area's edges are not
    white: the plot keeps half a centimetre there, where a surface smaller
    than its tile shows the grey beside it."""
    width, height = picture.width, picture.height
    edges = (picture.crop(width, band), picture.crop(width, band, 0, height - band),
             picture.crop(band, height), picture.crop(band, height, width - band, 0))
    return sum(sum(colours(part).values()) - colours(part)[WHITE] for part in edges)


def wait_for_no_window(test):
    deadline = time.monotonic() + 5
    while test.desktop.windows(desktops.TITLE) and time.monotonic() < deadline:
        time.sleep(0.05)


if __name__ == "__main__":
    programs.run_tests()
